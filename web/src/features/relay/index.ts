export * from "./RelayPages";
