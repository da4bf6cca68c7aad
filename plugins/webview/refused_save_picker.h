#pragma once

#include <QWebEngineScript>

namespace plugins::webview {

// A page that asks for a save picker (`window.showSaveFilePicker()`) is told that the browser refuses it,
// as a NotAllowedError, in every frame: the browser gives pages no file of the user's to write, and the web
// engine, which the browser starts without the File System Access API (EngineSwitches), would have the page
// find no such function at all. Pages that see it refused save as a download instead.
QWebEngineScript refusedSavePickerScript();

}  // namespace plugins::webview
