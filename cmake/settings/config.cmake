mireval_setting(RELAY_BASE_URL "https://relay.example.com"
  "HTTPS origin of the API relay service that agent configurations point at (placeholder: set it for a real build)")
