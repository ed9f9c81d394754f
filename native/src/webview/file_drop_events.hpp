// The window events by which an engine's backend reports files dragged over the page and
// dropped on it: enter and drop carry the paths and the position, over the position only,
// leave nothing.
#pragma once

namespace mireval::webview {

inline constexpr char kDragEnterEvent[] = "mireval://drag-enter";
inline constexpr char kDragOverEvent[] = "mireval://drag-over";
inline constexpr char kDragDropEvent[] = "mireval://drag-drop";
inline constexpr char kDragLeaveEvent[] = "mireval://drag-leave";

}  // namespace mireval::webview
