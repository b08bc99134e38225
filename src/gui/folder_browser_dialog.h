// The folder browser on screen: a modal tree of folders with an
// instruction above it, OK and Cancel.
//
// The tree starts from the computer, as a desktop shell's browser does: its
// top level lists the drives of the drive table in letter order, each as
// "D: (removable) /media/usb" (fixed disks unmarked), then the user's home
// folder under its drive path. The folders below an entry are read from
// the host when the entry is first expanded; the kernel's pseudo file
// systems (/proc, /sys, /dev...) and hidden folders never appear. Every
// item carries its drive path (role Qt::UserRole).
//
// The browser opens on its SelectedFolder, expanded down to it from the
// top-level entry that holds it, and reports every move of its selection
// through TStBrowser::SelectionChanged with the drive path of the selected
// folder, so the main window's status bar follows the selection while the
// browser is open.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "app/folder_browser.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace tavzip {

class TQtFolderBrowser : public TStBrowser {
public:
    // owner: the window the browser is modal to (may be null).
    explicit TQtFolderBrowser(QWidget* owner = nullptr) : owner_(owner) {}

    bool Execute() override;

    // The browser window while Execute runs, else null (the tests drive it).
    QDialog* Dialog() const { return dialog_; }

    // Fills tree with the top level; the folders below an item are added
    // when it is expanded.
    static void FillTopLevel(QTreeWidget& tree);
    // Expands the tree from the top down to the item of drivePath and
    // returns it; the deepest item on the way when a folder is missing,
    // null when no top-level entry holds the path.
    static QTreeWidgetItem* ExpandTo(QTreeWidget& tree, const std::string& drivePath);
    // The drive path an item stands for.
    static std::string PathOf(const QTreeWidgetItem* item);

private:
    QPointer<QWidget> owner_;
    QPointer<QDialog> dialog_;
};

}  // namespace tavzip
