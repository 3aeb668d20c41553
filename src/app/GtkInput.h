#pragma once
// The loop's rule for the mouse, ahead of every widget: each right-button
// press without Ctrl writes "msg=204 name=" and the type name of the widget
// it lands on to the diagnostic log. No widget here stands for a plug-in
// player that needs its press replaced, so every press goes on unchanged.
namespace balvek::app {

void InstallInputRules();

}  // namespace balvek::app
