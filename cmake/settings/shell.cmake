mireval_setting(UPDATER_ENDPOINT "https://agent.example.com/updates/{{target}}/{{arch}}/{{current_version}}"
  "HTTPS address of the update endpoint with its {{target}}, {{arch}} and {{current_version}} placeholders (placeholder host: set it for a real build)")
# The placeholder is a well-formed minisign public key whose Ed25519 key is all zeros: no
# signature verifies against it, so a build that forgets to set the real key accepts no update.
mireval_setting(UPDATER_PUBKEY "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMDAwMDAwMDAwMDAwMDAwMApSV1FBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQQo="
  "base64 of the minisign public-key file whose key signs the update packages (placeholder: set it for a real build)")
