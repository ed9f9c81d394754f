mireval_setting(PROBE_TIMEOUT_S "15"
  "Seconds a tool probe's version command may run; a tool still running then is ended and counts as not working")
