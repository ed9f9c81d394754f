mireval_setting(INSTALLER_MIRROR_URL "https://mirrors.huaweicloud.com"
  "HTTPS origin of the domestic mirror tried first for the Git, Node.js and Python installers")
mireval_setting(GIT_OFFICIAL_URL "https://github.com"
  "HTTPS origin of the Git for Windows release downloads, tried second")
mireval_setting(NODE_OFFICIAL_URL "https://nodejs.org"
  "HTTPS origin of the official Node.js downloads, tried second")
mireval_setting(PYTHON_OFFICIAL_URL "https://www.python.org"
  "HTTPS origin of the official Python downloads, tried second")
mireval_setting(INSTALLER_TIMEOUT_S "300"
  "Seconds one installer download attempt may take, from connecting to the last body byte")
mireval_setting(GIT_INSTALLER_SHA256 ""
  "SHA-256 (hex) the Git for Windows installer must have; empty: none (Windows then relies on its signature)")
mireval_setting(NODE_INSTALLER_SHA256 ""
  "SHA-256 (hex) the Node.js MSI must have; empty: none (Windows then relies on its signature)")
mireval_setting(PYTHON_INSTALLER_SHA256 ""
  "SHA-256 (hex) the Python installer must have; empty: none (Windows then relies on its signature)")
mireval_setting(GIT_INSTALLER_SIGNER "Johannes Schindelin"
  "Authenticode signer name the Git for Windows installer must carry")
mireval_setting(NODE_INSTALLER_SIGNER "OpenJS Foundation"
  "Authenticode signer name the Node.js MSI must carry")
mireval_setting(PYTHON_INSTALLER_SIGNER "Python Software Foundation"
  "Authenticode signer name the Python installer must carry")
