import { MAIL_DOMAINS } from "../config/buildSettings";

/** The trimmed text up to its first "@" (all of it when it has none). */
export function emailLocalPart(text: string): string {
  const trimmed = text.trim();
  const at = trimmed.indexOf("@");
  return at < 0 ? trimmed : trimmed.slice(0, at);
}

/** The register address: the name's local part followed by the domain, which carries its "@". */
export function composeRegisterEmail(name: string, domain: string): string {
  return emailLocalPart(name) + domain;
}

/**
 * What typing `text` into a register form's name field means: the name to show and the domain
 * to choose. A typed "@" and what follows selects that domain when it is one of the mail
 * domains; the rest of the typed text is dropped either way.
 */
export function splitEmailInput(text: string, domain: string): { name: string; domain: string } {
  const trimmed = text.trim();
  const at = trimmed.indexOf("@");
  if (at < 0) return { name: trimmed, domain };
  const typed = trimmed.slice(at).toLowerCase();
  return { name: trimmed.slice(0, at), domain: MAIL_DOMAINS.includes(typed) ? typed : domain };
}
