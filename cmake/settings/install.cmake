mireval_setting(NPM_REGISTRY_MIRRORS
  "https://registry.npmmirror.com;https://mirrors.cloud.tencent.com/npm/;https://repo.huaweicloud.com/repository/npm/"
  "The npm registries that global npm installs go through, tried in this order, separated by \";\" (passed to npm through cmd: no &|^%\"<> characters)")
mireval_setting(PYPI_INDEX_MIRRORS
  "https://pypi.tuna.tsinghua.edu.cn/simple;https://mirrors.aliyun.com/pypi/simple/;https://pypi.mirrors.ustc.edu.cn/simple/"
  "The Python package indexes that pip installs go through, tried in this order, separated by \";\" (passed to pip through cmd: no &|^%\"<> characters)")
mireval_setting(PYPI_OFFICIAL_INDEX "https://pypi.org/simple"
  "The official Python package index, offered beside the domestic ones when the user picks the pip or uv mirror")
