// The folder browser on screen (see folder_browser_dialog.h).
//
// A QTreeWidget filled from the platform's folder tree: the top level at
// once, the folders below an item the first time it is expanded (until
// then the item shows an expander without children). Each current-item
// change of the tree is one selection change of the browser.

#include "gui/folder_browser_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/form_style.h"
#include "gui/qt_text.h"
#include "platform/folder_tree.h"
#include "platform/text.h"

namespace tavzip {

namespace {

constexpr int kFilledRole = Qt::UserRole + 1;  // the folders below have been read

QTreeWidgetItem* NewItem(const std::string& path, const std::string& text) {
    auto* item = new QTreeWidgetItem(QStringList(ToQString(text)));
    item->setData(0, Qt::UserRole, ToQString(path));
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

void FillChildren(QTreeWidgetItem* item) {
    if (item == nullptr || item->data(0, kFilledRole).toBool()) return;
    item->setData(0, kFilledRole, true);
    std::string parent = TQtFolderBrowser::PathOf(item);
    if (!parent.empty() && parent.back() != '\\') parent += '\\';
    for (const std::string& name : FolderTreeChildren(parent)) item->addChild(NewItem(parent + name, name));
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Whether path is folder or lies below it (drive letters compared case-blind).
bool IsAtOrBelow(const std::string& path, std::string folder) {
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    if (path.size() < folder.size() || !SameText(path.substr(0, 2), folder.substr(0, 2)) ||
        path.compare(2, folder.size() - 2, folder, 2) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '\\';
}

}  // namespace

std::string TQtFolderBrowser::PathOf(const QTreeWidgetItem* item) {
    return item == nullptr ? std::string() : ToStdString(item->data(0, Qt::UserRole).toString());
}

void TQtFolderBrowser::FillTopLevel(QTreeWidget& tree) {
    tree.clear();
    for (const TFolderTreeRoot& root : FolderTreeRoots()) tree.addTopLevelItem(NewItem(root.Path, root.Text));
}

QTreeWidgetItem* TQtFolderBrowser::ExpandTo(QTreeWidget& tree, const std::string& drivePath) {
    // The top-level entry nearest the folder: the home folder before its drive.
    QTreeWidgetItem* item = nullptr;
    size_t best = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const std::string root = PathOf(tree.topLevelItem(i));
        if (IsAtOrBelow(drivePath, root) && root.size() > best) {
            item = tree.topLevelItem(i);
            best = root.size();
        }
    }
    if (item == nullptr) return nullptr;
    std::string rest = drivePath.size() > best ? drivePath.substr(best) : std::string();
    while (!rest.empty()) {
        if (rest[0] == '\\') rest.erase(0, 1);
        const std::string name = rest.substr(0, rest.find('\\'));
        rest.erase(0, name.size());
        if (name.empty()) continue;
        tree.expandItem(item);  // reads the folders below
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && next == nullptr; ++i)
            if (ToStdString(item->child(i)->text(0)) == name) next = item->child(i);
        for (int i = 0; i < item->childCount() && next == nullptr; ++i)
            if (SameText(ToStdString(item->child(i)->text(0)), name)) next = item->child(i);
        if (next == nullptr) break;
        item = next;
    }
    return item;
}

bool TQtFolderBrowser::Execute() {
    QDialog dialog(owner_, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setObjectName(QStringLiteral("StBrowser"));
    dialog.setWindowTitle(ToQString(Caption));
    dialog.setFont(FormFont());
    dialog.resize(360, 380);

    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(ToQString(AdditionalText), &dialog);
    text->setObjectName(QStringLiteral("lblAdditionalText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* tree = new QTreeWidget(&dialog);
    tree->setObjectName(QStringLiteral("tvFolders"));
    tree->setColumnCount(1);
    tree->header()->hide();
    layout->addWidget(tree, 1);
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [](QTreeWidgetItem* item) { FillChildren(item); });
    FillTopLevel(*tree);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    std::string current;  // drive path of the tree's current folder
    QObject::connect(tree, &QTreeWidget::currentItemChanged, &dialog, [&](QTreeWidgetItem* item) {
        current = PathOf(item);
        ok->setEnabled(!current.empty());
        if (!current.empty()) SelectionChanged(current);
    });

    // Open on the last selected folder, expanded down to it.
    if (!SelectedFolder.empty()) {
        if (QTreeWidgetItem* item = ExpandTo(*tree, SelectedFolder)) {
            tree->setCurrentItem(item);
            tree->scrollToItem(item);
        }
    }

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dialog.move(screen->availableGeometry().center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    dialog_ = &dialog;
    const int result = dialog.exec();
    dialog_ = nullptr;
    if (result != QDialog::Accepted || current.empty()) return false;
    SetChosenFolder(current);
    return true;
}

}  // namespace tavzip
