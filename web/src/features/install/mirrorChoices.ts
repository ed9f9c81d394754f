import { NPM_MIRRORS, PYPI_MIRRORS, PYPI_OFFICIAL_INDEX } from "../../config/buildSettings";
import type { MirrorTool } from "../../bridge";

export interface MirrorPreset {
  label: string;
  url: string;
}

/** The choices of the pip and uv mirror dialog, in this order. */
export const PYTHON_MIRROR_PRESETS: readonly MirrorPreset[] = [
  { label: "官方（国外）", url: PYPI_OFFICIAL_INDEX },
  { label: "清华大学", url: PYPI_MIRRORS[0] },
  { label: "阿里云", url: PYPI_MIRRORS[1] },
  { label: "中科大", url: PYPI_MIRRORS[2] },
].filter((preset): preset is MirrorPreset => !!preset.url);

/** The domestic address of each tool: the first entry of the installer's own lists. */
export const DOMESTIC_MIRRORS: Readonly<Record<MirrorTool, string>> = {
  npm: NPM_MIRRORS[0],
  pip: PYPI_MIRRORS[0],
  uv: PYPI_MIRRORS[0],
};
