import { AGENT_SERVICE_URL } from "../../config/buildSettings";
import { formatBytes } from "../../lib/byteSize";

/** One package of the skill catalogue, as the service sends it. */
export interface SkillCatalogueEntry {
  id?: string | number;
  name?: unknown;
  version?: unknown;
  size?: unknown;
  description?: unknown;
  url?: string;
  sha256?: string | null;
  install_dirs?: string[] | null;
}

/** An entry with its place in the catalogue's answer, which keeps cards apart. */
export interface CatalogueItem {
  position: number;
  entry: SkillCatalogueEntry;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/**
 * Loads the catalogue with the web view's own request: no headers of the page's own, no
 * credentials. A "skills" member that is not a list counts as an empty catalogue; an entry that
 * is not an object is left out.
 */
export async function loadSkillCatalogue(): Promise<CatalogueItem[]> {
  const response = await fetch(`${AGENT_SERVICE_URL}/api/skills`, { credentials: "omit" });
  if (!response.ok) throw new Error(`Skills service returned ${response.status}`);
  const body: unknown = await response.json();
  const skills = isObject(body) && Array.isArray(body.skills) ? (body.skills as unknown[]) : [];
  const items: CatalogueItem[] = [];
  skills.forEach((entry, position) => {
    if (isObject(entry)) items.push({ position, entry: entry as SkillCatalogueEntry });
  });
  return items;
}

/** A field shown as text: texts as they are, numbers written out, anything else as nothing. */
export function shownText(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "number") return String(value);
  return "";
}

/** The sort key: the name when it is a text, else an empty name. */
const sortName = (entry: SkillCatalogueEntry) => (typeof entry.name === "string" ? entry.name : "");

/** Sorted by name with the web view's locale-aware comparison; equal names keep their order. */
export function sortByName(items: readonly CatalogueItem[]): CatalogueItem[] {
  return [...items].sort((a, b) => sortName(a.entry).localeCompare(sortName(b.entry)));
}

/** "Unknown size" unless the size is a finite number above 0. */
export function formatSkillSize(size: unknown): string {
  if (typeof size !== "number" || !Number.isFinite(size) || size <= 0) return "Unknown size";
  return formatBytes(size);
}
