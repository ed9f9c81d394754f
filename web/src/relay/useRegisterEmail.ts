import { useState } from "react";
import { MAIL_DOMAINS } from "../config/buildSettings";
import { composeRegisterEmail } from "./email";

/** The e-mail of a registration form: the typed name and the chosen mail domain (the first at first). */
export function useRegisterEmail() {
  const [name, setName] = useState("");
  const [domain, setDomain] = useState(MAIL_DOMAINS[0]);
  const change = (nextName: string, nextDomain: string) => {
    setName(nextName);
    setDomain(nextDomain);
  };
  return { name, domain, change, address: () => composeRegisterEmail(name, domain) };
}

export type RegisterEmail = ReturnType<typeof useRegisterEmail>;
