#pragma once
// SIGTERM, SIGINT and SIGHUP end the window's program as closing it does,
// whatever runs when they come: a modal dialog the user has up is cancelled
// (and any that would open meanwhile is, before it shows), nested loops are
// left, and then the main loop ends, so OnExit stops the channel and takes
// the windows down before the facade. The handlers run from the toolkit's
// loop, never inside the signal.
//
//   EndOnSignals();   // once the main window stands
void EndOnSignals();

// True once one of those signals came, before the loop has taken it: work
// that would keep the loop busy (a client's stream) takes no more, so the
// loop gets to the signal.
bool EndingOnSignal();
