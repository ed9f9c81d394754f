mireval_setting(CODEX_DESKTOP_PACKAGE_URL "https://agent.example.com"
  "HTTPS origin of the Codex desktop package downloads; the package is fetched from its path /latest/win")
