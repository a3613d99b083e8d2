// The notification-area icon's program-wide record: created at program start and freed by the
// exit routine. The tray icon fills it in; until then it holds nothing.
#pragma once

namespace app {

struct TrayIconRecord {};

} // namespace app
