export { UserPage } from "./UserPage";
