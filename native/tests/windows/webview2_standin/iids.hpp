// The interface ids of the SDK header that the stand-in answers QueryInterface for, one list per
// object: each object implements the newest version of its interface, whose table begins with
// every older version's, so it answers for all of them. The values are the header's own.
#pragma once

#include "sdk.hpp"

namespace mireval::webview2_standin {

// The ids run from the first version to _27 without a gap. A ComHeader keeps only a span of its
// ids, so a list must outlive the objects using it, which static storage ensures. query_interface
// hands out the same pointer for whichever entry matches, so an id may be added only once the
// object's table type reaches that version; otherwise a caller would read past the table's end.
inline constexpr IID kWebViewIids[] = {
    guid("76eceacb-0462-4d94-ac83-423a6793775e"),  // ICoreWebView2
    guid("9e8f0cf8-e670-4b5e-b2bc-73e061e3184c"),  // ICoreWebView2_2
    guid("a0d6df20-3b92-416d-aa0c-437a9c727857"),  // ICoreWebView2_3
    guid("20d02d59-6df2-42dc-bd06-f98a694b1302"),  // ICoreWebView2_4
    guid("bedb11b8-d63c-11eb-b8bc-0242ac130003"),  // ICoreWebView2_5
    guid("499aadac-d92c-4589-8a75-111bfc167795"),  // ICoreWebView2_6
    guid("79c24d83-09a3-45ae-9418-487f32a58740"),  // ICoreWebView2_7
    guid("e9632730-6e1e-43ab-b7b8-7b2c9e62e094"),  // ICoreWebView2_8
    guid("4d7b2eab-9fdc-468d-b998-a9260b5ed651"),  // ICoreWebView2_9
    guid("b1690564-6f5a-4983-8e48-31d1143fecdb"),  // ICoreWebView2_10
    guid("0be78e56-c193-4051-b943-23b460c08bdb"),  // ICoreWebView2_11
    guid("35d69927-bcfa-4566-9349-6b3e0d154cac"),  // ICoreWebView2_12
    guid("f75f09a8-667e-4983-88d6-c8773f315e84"),  // ICoreWebView2_13
    guid("6daa4f10-4a90-4753-8898-77c5df534165"),  // ICoreWebView2_14
    guid("517b2d1d-7dae-4a66-a4f4-10352ffb9518"),  // ICoreWebView2_15
    guid("0eb34dc9-9f91-41e1-8639-95cd5943906b"),  // ICoreWebView2_16
    guid("702e75d4-fd44-434d-9d70-1a68a6b1192a"),  // ICoreWebView2_17
    guid("7a626017-28be-49b2-b865-3ba2b3522d90"),  // ICoreWebView2_18
    guid("6921f954-79b0-437f-a997-c85811897c68"),  // ICoreWebView2_19
    guid("b4bc1926-7305-11ee-b962-0242ac120002"),  // ICoreWebView2_20
    guid("c4980dea-587b-43b9-8143-3ef3bf552d95"),  // ICoreWebView2_21
    guid("db75dfc7-a857-4632-a398-6969dde26c0a"),  // ICoreWebView2_22
    guid("508f0db5-90c4-5872-90a7-267a91377502"),  // ICoreWebView2_23
    guid("39a7ad55-4287-5cc1-88a1-c6f458593824"),  // ICoreWebView2_24
    guid("b5a86092-df50-5b4f-a17b-6c8f8b40b771"),  // ICoreWebView2_25
    guid("806268b8-f897-5685-88e5-c45fca0b1a48"),  // ICoreWebView2_26
    guid("00fbe33b-8c07-517c-aa23-0ddd4b5f6fa0"),  // ICoreWebView2_27
};
// Versions 1 to 14. A client starts with the base interface and asks for a later one by
// QueryInterface, so an id dropped here makes that version look unsupported: the answer is
// E_NOINTERFACE.
inline constexpr IID kEnvironmentIids[] = {
    guid("b96d755e-0319-4e92-a296-23436f46a1fc"),  // ICoreWebView2Environment
    guid("41f3632b-5ef4-404f-ad82-2d606c5a9a21"),  // ICoreWebView2Environment2
    guid("80a22ae3-be7c-4ce2-afe1-5a50056cdeeb"),  // ICoreWebView2Environment3
    guid("20944379-6dcf-41d6-a0a0-abc0fc50de0d"),  // ICoreWebView2Environment4
    guid("319e423d-e0d7-4b8d-9254-ae9475de9b17"),  // ICoreWebView2Environment5
    guid("e59ee362-acbd-4857-9a8e-d3644d9459a9"),  // ICoreWebView2Environment6
    guid("43c22296-3bbd-43a4-9c00-5c0df6dd29a2"),  // ICoreWebView2Environment7
    guid("d6eb91dd-c3d2-45e5-bd29-6dc2bc4de9cf"),  // ICoreWebView2Environment8
    guid("f06f41bf-4b5a-49d8-b9f6-fa16cd29f274"),  // ICoreWebView2Environment9
    guid("ee0eb9df-6f12-46ce-b53f-3f47b9c928e0"),  // ICoreWebView2Environment10
    guid("f0913dc6-a0ec-42ef-9805-91dff3a2966a"),  // ICoreWebView2Environment11
    guid("f503db9b-739f-48dd-b151-fdfcf253f54e"),  // ICoreWebView2Environment12
    guid("af641f58-72b2-11ee-b962-0242ac120002"),  // ICoreWebView2Environment13
    guid("a5e9fad9-c875-59da-9bd7-473aa5ca1cef"),  // ICoreWebView2Environment14
};
// Oldest first, as in the other lists, so a leading part of the list describes an older runtime.
// ComObject::answer_only takes such a span; the first 2 entries, for example, would refuse
// Controller3 and Controller4.
inline constexpr IID kControllerIids[] = {
    guid("4d00c0d1-9434-4eb6-8078-8697a560334f"),  // ICoreWebView2Controller
    guid("c979903e-d4ca-4228-92eb-47ee3fa96eab"),  // ICoreWebView2Controller2
    guid("f9614724-5d2b-41dc-aef7-73d62b51543b"),  // ICoreWebView2Controller3
    guid("97d418d5-a426-4e49-a151-e1a10f327d9e"),  // ICoreWebView2Controller4
};
// Later settings are reachable only through their own version's id, since the web view hands out
// the base ICoreWebView2Settings. All nine lead to one object, so a value set through one version
// is seen through the others.
inline constexpr IID kSettingsIids[] = {
    guid("e562e4f0-d7fa-43ac-8d71-c05150499f00"),  // ICoreWebView2Settings
    guid("ee9a0f68-f46c-4e32-ac23-ef8cac224d2a"),  // ICoreWebView2Settings2
    guid("fdb5ab74-af33-4854-84f0-0a631deb5eba"),  // ICoreWebView2Settings3
    guid("cb56846c-4168-4d53-b04f-03b6d6796ff2"),  // ICoreWebView2Settings4
    guid("183e7052-1d03-43a0-ab99-98e043b66b39"),  // ICoreWebView2Settings5
    guid("11cb3acd-9bc8-43b8-83bf-f40753714f87"),  // ICoreWebView2Settings6
    guid("488dc902-35ef-42d2-bc7d-94b65c4bc49c"),  // ICoreWebView2Settings7
    guid("9e6b0e8f-86ad-4e81-8147-a9b5edb68650"),  // ICoreWebView2Settings8
    guid("0528a73b-e92d-49f4-927a-e547dddaa37d"),  // ICoreWebView2Settings9
};
// The second version adds the additional objects that a page can post along with its message;
// without its id a client sees only the message itself.
inline constexpr IID kWebMessageArgsIids[] = {
    guid("0f99a40c-e962-4207-9e92-e3d542eff849"),  // ICoreWebView2WebMessageReceivedEventArgs
    guid("06fc7ab7-c90c-4297-9389-33ca01cf6d5e"),  // ICoreWebView2WebMessageReceivedEventArgs2
};
// Version 2 extends the first with the kind of source that made the request.
inline constexpr IID kResourceRequestedArgsIids[] = {
    guid("453e667f-12c7-49d4-be6d-ddbe7956f57a"),  // ICoreWebView2WebResourceRequestedEventArgs
    guid("9c562c24-b219-4d7f-92f6-b187fbbadd56"),  // ICoreWebView2WebResourceRequestedEventArgs2
};
// All three versions describe the same navigation, so a client may move between them by
// QueryInterface and still hold one object.
inline constexpr IID kNavigationStartingArgsIids[] = {
    guid("5b495469-e119-438a-9b18-7604f25f2e49"),  // ICoreWebView2NavigationStartingEventArgs
    guid("9086be93-91aa-472d-a7e0-579f2ba006ad"),  // ICoreWebView2NavigationStartingEventArgs2
    guid("ddffe494-4942-4bd2-ab73-35b8ff40e19f"),  // ICoreWebView2NavigationStartingEventArgs3
};
// Event arguments follow the same rule as the larger objects: each version's table continues the
// one before it.
inline constexpr IID kNewWindowArgsIids[] = {
    guid("34acb11c-fc37-4418-9132-f9c21d1eafb9"),  // ICoreWebView2NewWindowRequestedEventArgs
    guid("bbc7baed-74c6-4c92-b63a-7f5aeae03de3"),  // ICoreWebView2NewWindowRequestedEventArgs2
    guid("842bed3c-6ad6-4dd9-b938-28c96667ad66"),  // ICoreWebView2NewWindowRequestedEventArgs3
};
// Version 2 carries the HTTP status code, which the first version lacks.
inline constexpr IID kNavigationCompletedArgsIids[] = {
    guid("30d68b7d-20d9-4752-a9ca-ec8448fbb5c1"),  // ICoreWebView2NavigationCompletedEventArgs
    guid("fdf8b738-ee1e-4db2-a329-8d7d7b74d792"),  // ICoreWebView2NavigationCompletedEventArgs2
};
// A single version, so besides IUnknown this one id is all a response answers to.
inline constexpr IID kResponseIids[] = {
    guid("aafcc94f-fa27-48fd-97df-830ef75aaec9"),  // ICoreWebView2WebResourceResponse
};
// Requests and responses are unrelated interfaces, so neither id may appear in the other's list.
inline constexpr IID kRequestIids[] = {
    guid("97055cd4-512c-4264-8b5f-e3f446cea6a5"),  // ICoreWebView2WebResourceRequest
};
// A file reaches the client as a plain IUnknown from an object collection, so this id is what lets
// it be recognized as a file.
inline constexpr IID kFileIids[] = {
    guid("f2c19559-6bc1-4583-a757-90021be9afec"),  // ICoreWebView2File
};
// Only the read-only view is listed; a query for the modifiable ICoreWebView2ObjectCollection is
// refused.
inline constexpr IID kObjectCollectionIids[] = {
    guid("0f36fd87-4f69-4415-98da-888f89fb9a33"),  // ICoreWebView2ObjectCollectionView
};
// Kept apart from the request headers: the two interfaces order their members differently, so
// answering for the other would make a caller run the wrong slot.
inline constexpr IID kResponseHeadersIids[] = {
    guid("03c5ff5a-9b45-4a88-881c-89a9f328619c"),  // ICoreWebView2HttpResponseHeaders
};
inline constexpr IID kRequestHeadersIids[] = {
    guid("e86cac0e-5523-465c-b536-8fb9fc8c8c60"),  // ICoreWebView2HttpRequestHeaders
};
// One list is enough for both kinds of headers, because their iterators share this interface.
inline constexpr IID kHeaderIteratorIids[] = {
    guid("0702fc30-f43b-47bb-ab52-a42cb552ad9f"),  // ICoreWebView2HttpHeadersCollectionIterator
};
// Its one member beyond IUnknown is Complete, which ends the wait of the event it was taken from.
inline constexpr IID kDeferralIids[] = {
    guid("c10e7f7b-b585-46f0-a623-8befbf3e4ee0"),  // ICoreWebView2Deferral
};
// Has a single version, so there is no older or newer table to keep in step.
inline constexpr IID kContentLoadingArgsIids[] = {
    guid("0c8a1275-9b6b-4901-87ad-70df25bafa6e"),  // ICoreWebView2ContentLoadingEventArgs
};
// The second version must stay listed for clients that switch the browser's own handling of a key
// on or off.
inline constexpr IID kAcceleratorKeyArgsIids[] = {
    guid("9f760f8a-fb79-42be-9990-7b56900fa9c7"),  // ICoreWebView2AcceleratorKeyPressedEventArgs
    guid("03b2c8c8-7799-4e34-bd66-ed26aa85f2bf"),  // ICoreWebView2AcceleratorKeyPressedEventArgs2
};

}  // namespace mireval::webview2_standin
