// The folder browser on screen: a modal tree of the host's folders with an
// instruction above it, OK and Cancel.
//
// The tree holds folders only. It opens on the browser's SelectedFolder
// (a drive path, turned into its host folder through the drive table) and
// reports every move of its selection through TStBrowser::SelectionChanged
// with the drive path of the selected folder, so the main window's status
// bar follows the selection while the browser is open. A folder that lies
// on no drive of the table cannot be chosen: OK is disabled for it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "app/folder_browser.h"



namespace tavzip {

class TQtFolderBrowser : public TStBrowser {
public:
    // owner: the window the browser is modal to (may be null).
    explicit TQtFolderBrowser(QWidget* owner = nullptr) : owner_(owner) {}

    bool Execute() override;

    // The browser window while Execute runs, else null (the tests drive it).
    QDialog* Dialog() const { return dialog_; }

private:
    QPointer<QWidget> owner_;
    QPointer<QDialog> dialog_;
};

}  // namespace tavzip
