#pragma once

// What assistive technology is told about the widgets that draw themselves:
// the window is a frame, the offline banner a button that opens the settings,
// a metric card one line (its label with its value, not their pieces), the
// announcer a notification, and the application goes by its display name.
// Installed once, before the application is first asked for (the entry
// point does so before it creates it); calling it again changes nothing.
namespace Accessibility {

void install();

} // namespace Accessibility
