#include "platform/authenticode.hpp"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>
// clang-format on

#include <string>

#include "platform/windows/authenticode_steps.hpp"
#include "platform/windows/system_text.hpp"
#include "platform/windows/wide.hpp"

namespace mireval::platform {
namespace {

const std::string kNotSigned = "no valid Authenticode signature";

// The simple display name (the common name) of the leaf certificate of the first signer; empty
// when there is none.
std::string signer_name(HANDLE state) {
  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
  if (provider == nullptr) return {};
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  if (signer == nullptr) return {};
  CRYPT_PROVIDER_CERT* certificate = WTHelperGetProvCertFromChain(signer, 0);
  if (certificate == nullptr || certificate->pCert == nullptr) return {};
  const DWORD length = CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
  if (length <= 1) return {};
  std::wstring name(length, L'\0');
  CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), length);
  name.resize(length - 1);  // the terminating NUL
  return to_utf8(name);
}

TrustAnswer win_verify_trust(const std::filesystem::path& path, RevocationCheck revocation) {
  const std::wstring file_path = path.wstring();
  WINTRUST_FILE_INFO file_info{};
  file_info.cbStruct = sizeof file_info;
  file_info.pcwszFilePath = file_path.c_str();

  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // Revoked certificates fail; the root itself is trusted through the certificate store.
  if (revocation == RevocationCheck::WholeChain) {
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
  } else {
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
  }
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file_info;
  data.dwStateAction = WTD_STATEACTION_VERIFY;

  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  TrustAnswer answer{WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data), {}};
  if (answer.status == ERROR_SUCCESS) answer.signer = signer_name(data.hWVTStateData);

  // The verification state is released in every case.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return answer;
}

TrustAnswer verify(const std::filesystem::path& path, RevocationCheck revocation) {
  const auto steps = authenticode_steps();
  return steps.verify ? steps.verify(path, revocation) : win_verify_trust(path, revocation);
}

// Why a signature was refused, in words, for the trust call's status.
std::string cause_of(LONG status) {
  switch (static_cast<HRESULT>(status)) {
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN: return "the file carries no signature";
    case TRUST_E_BAD_DIGEST: return "the signature does not match the file's contents";
    case CRYPT_E_REVOKED: return "a certificate of its chain has been revoked";
    case CERT_E_REVOCATION_FAILURE: return "the revocation of its certificates could not be checked";
    case CERT_E_EXPIRED: return "its certificate has expired or is not valid yet";
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING: return "its certificate does not lead to a trusted root";
    case TRUST_E_EXPLICIT_DISTRUST: return "its certificate is marked as distrusted";
    case CERT_E_WRONG_USAGE: return "its certificate is not one for signing code";
    default: return "the signature is not valid";
  }
}

std::unexpected<std::string> refused(LONG status) {
  return std::unexpected(kNotSigned + ": " + cause_of(status) + ", " + hresult_text(static_cast<HRESULT>(status)));
}

}  // namespace

AuthenticodeSteps& authenticode_steps() {
  static AuthenticodeSteps steps;
  return steps;
}

bool authenticode_available() { return true; }

std::expected<std::string, std::string> authenticode_signer(const std::filesystem::path& path) {
  TrustAnswer answer = verify(path, RevocationCheck::WholeChain);
  // A machine that cannot reach the certificate authorities' revocation servers (offline, or a
  // network that lets only its proxy through) cannot tell whether a certificate was revoked.
  // The signature then counts when it holds in every other respect: the same check without
  // revocation must pass. A certificate known to be revoked fails with CRYPT_E_REVOKED instead,
  // and stays refused.
  if (answer.status == CERT_E_REVOCATION_FAILURE) {
    TrustAnswer unchecked = verify(path, RevocationCheck::None);
    if (unchecked.status != ERROR_SUCCESS) return refused(unchecked.status);
    answer = std::move(unchecked);
  }
  if (answer.status != ERROR_SUCCESS) return refused(answer.status);
  if (answer.signer.empty()) return std::unexpected(kNotSigned + ": its signer's certificate names no one");
  return answer.signer;
}

}  // namespace mireval::platform
