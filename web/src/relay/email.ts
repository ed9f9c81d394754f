import { MAIL_DOMAINS } from "../config/buildSettings";

/** The trimmed text up to its first "@" (all of it when it has none). */
export function emailLocalPart(text: string): string {
  const trimmed = text.trim();
  const at = trimmed.indexOf("@");
  return at < 0 ? trimmed : trimmed.slice(0, at);
}

/** The trimmed e-mail up to its first "@", or the whole trimmed e-mail when that part is empty. */
export function userNameFromEmail(email: string): string {
  const trimmed = email.trim();
  const local = trimmed.split("@")[0];
  return local || trimmed;
}

/** The register address: the name's local part followed by the domain, which carries its "@". */
export function composeRegisterEmail(name: string, domain: string): string {
  return emailLocalPart(name) + domain;
}

/**
 * What typing `text` into a register form's name field means: the name to show and the domain
 * to choose. A typed "@" and what follows selects that domain once it is one of the mail
 * domains; until then the text stays as typed, since the field sees every keystroke and a
 * domain being typed ("@1", "@16", ...) must not be thrown away on the way.
 */
export function splitEmailInput(text: string, domain: string): { name: string; domain: string } {
  const trimmed = text.trim();
  const at = trimmed.indexOf("@");
  if (at < 0) return { name: trimmed, domain };
  const typed = trimmed.slice(at).toLowerCase();
  if (!MAIL_DOMAINS.includes(typed)) return { name: trimmed, domain };
  return { name: trimmed.slice(0, at), domain: typed };
}

/** Shown while the name field still holds an "@": its domain is not one the form can send to. */
export const UNLISTED_DOMAIN_HINT = "邮箱域名请从右侧列表中选择";

/**
 * Whether the register name is one a code may be sent for: a name that still holds a typed
 * domain would otherwise be sent with the chosen domain, an address the user never typed.
 */
export const registerNameUsable = (name: string) => name.trim() !== "" && !name.includes("@");
