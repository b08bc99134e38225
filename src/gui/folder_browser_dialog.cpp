// The folder browser on screen (see folder_browser_dialog.h).
//
// A QFileSystemModel filtered to folders feeds a tree view rooted at the
// host's root folder, the top of everything the drive table can name. The
// model fills itself lazily, so the starting folder is found with
// QFileSystemModel::index(path), which creates the nodes on the way, and the
// tree is expanded down to it. Each current-index change of the tree is one
// selection change of the browser.

#include "gui/folder_browser_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include "gui/form_style.h"
#include "gui/qt_text.h"
#include "platform/file_system.h"

namespace tavzip {

namespace {

// Drive path of a host folder; empty when no drive of the table holds it.
std::string DriveFolderOf(const QString& hostPath) {
    if (hostPath.isEmpty()) return {};
    return DrivePathOf(ToStdString(hostPath));
}

}  // namespace

bool TQtFolderBrowser::Execute() {
    QDialog dialog(owner_, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setObjectName(QStringLiteral("StBrowser"));
    dialog.setWindowTitle(ToQString(Caption));
    dialog.setFont(FormFont());
    dialog.resize(320, 360);

    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(ToQString(AdditionalText), &dialog);
    text->setObjectName(QStringLiteral("lblAdditionalText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* model = new QFileSystemModel(&dialog);
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model->setReadOnly(true);
    const QString top = QStringLiteral("/");
    model->setRootPath(top);

    auto* tree = new QTreeView(&dialog);
    tree->setObjectName(QStringLiteral("tvFolders"));
    tree->setModel(model);
    tree->setRootIndex(model->index(top));
    for (int column = 1; column < model->columnCount(); ++column) tree->hideColumn(column);
    tree->header()->hide();
    layout->addWidget(tree, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    std::string current;  // drive path of the tree's current folder
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, &dialog,
                     [&](const QModelIndex& index) {
                         current = DriveFolderOf(model->filePath(index));
                         ok->setEnabled(!current.empty());
                         if (!current.empty()) SelectionChanged(current);
                     });

    // Open on the last selected folder.
    if (!SelectedFolder.empty()) {
        const QString start = ToQString(HostPathOf(SelectedFolder));
        if (!start.isEmpty()) {
            const QModelIndex index = model->index(start);
            if (index.isValid()) {
                for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) tree->expand(up);
                tree->setCurrentIndex(index);
                tree->scrollTo(index);
            }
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
