mireval_setting(AGENT_SERVICE_URL "https://agent.example.com"
  "HTTPS origin of the agent service: default models, skill catalogue and updates (placeholder host: set it for a real build)")
mireval_setting(UPDATE_ENDPOINT "${AGENT_SERVICE_URL}/updates/{{target}}/{{arch}}/{{current_version}}"
  "HTTPS address of the update endpoint with its {{target}}, {{arch}} and {{current_version}} placeholders")
# No default: a build without the makers' key checks for updates but installs none.
mireval_setting(UPDATE_PUBKEY ""
  "base64 of the minisign public-key file (152 characters) whose key signs the update packages")
mireval_setting(SHOP_URL "https://shop.example.com"
  "Address of the maker's shop page, opened in the system browser (placeholder host: set it for a real build)")
# Test builds only (-DMIREVAL_SETTINGS_OVERRIDES=ON): a PEM file of certificate authorities that
# the HTTP client trusts in place of the system's, so tests can run TLS servers of their own.
mireval_setting(TEST_CA_BUNDLE ""
  "Test builds only: PEM bundle of the certificate authorities to trust instead of the system's")
