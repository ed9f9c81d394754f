mireval_setting(SKILL_MAX_UNPACKED_BYTES "536870912"
  "Bytes a skill package may unpack to, over all its entries (512 MiB); a larger one is refused with nothing placed")
mireval_setting(SKILL_MAX_ENTRIES "10000"
  "Entries a skill package may hold; one with more is refused with nothing placed")
mireval_setting(SKILL_DOWNLOAD_IDLE_TIMEOUT_S "60"
  "Seconds a skill package download may receive nothing before it fails (changing nothing)")
