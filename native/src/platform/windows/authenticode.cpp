#include "platform/authenticode.hpp"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>
// clang-format on

#include <string>

#include "platform/windows/wide.hpp"

namespace mireval::platform {
namespace {

const std::string kNotSigned = "no valid Authenticode signature";

// The simple display name (the common name) of the leaf certificate of the first signer.
std::expected<std::string, std::string> signer_name(HANDLE state) {
  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
  if (provider == nullptr) return std::unexpected(kNotSigned);
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  if (signer == nullptr) return std::unexpected(kNotSigned);
  CRYPT_PROVIDER_CERT* certificate = WTHelperGetProvCertFromChain(signer, 0);
  if (certificate == nullptr || certificate->pCert == nullptr) return std::unexpected(kNotSigned);
  const DWORD length = CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
  if (length <= 1) return std::unexpected(kNotSigned);
  std::wstring name(length, L'\0');
  CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), length);
  name.resize(length - 1);  // the terminating NUL
  return to_utf8(name);
}

}  // namespace

bool authenticode_available() { return true; }

std::expected<std::string, std::string> authenticode_signer(const std::filesystem::path& path) {
  const std::wstring file_path = path.wstring();
  WINTRUST_FILE_INFO file_info{};
  file_info.cbStruct = sizeof file_info;
  file_info.pcwszFilePath = file_path.c_str();

  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // Revoked certificates fail; the root itself is trusted through the certificate store.
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file_info;
  data.dwStateAction = WTD_STATEACTION_VERIFY;

  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  std::expected<std::string, std::string> result = std::unexpected(kNotSigned);
  if (status == ERROR_SUCCESS) result = signer_name(data.hWVTStateData);

  // The verification state is released in every case.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return result;
}

}  // namespace mireval::platform
