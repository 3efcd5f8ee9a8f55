// The window a dialog belongs to: the one the user works in, so that the dialog opens on top of it.
#pragma once

class QWidget;

// The application's active window when it has one (a tool window kept above the others, such as
// More options, when the user works there), else `fallback`.
QWidget *DialogParent(QWidget *fallback);
