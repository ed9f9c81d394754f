export { UpdateBanner } from "./UpdateBanner";
export { UpdateCard } from "./UpdateCard";
