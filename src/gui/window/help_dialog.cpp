/*
 * Builds a modal, read-only help dialog from a fixed key table and two paths, and shows it.
 * ShowHelp takes the database path from the main window and the safety copy folder from its
 * library, and passes both as plain strings, so the dialog itself keeps no tie to the record set.
 */
#include "gui/window/help_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/window/frm_set_ellipsoid.h"
#include "gui/window/window_texts.h"
#include "lib/safety_copies/safety_copies.h"

namespace {

QLineEdit* ReadOnlyBox(QWidget* parent, const QString& objectName, const QString& text) {
  auto* box = new QLineEdit(text, parent);
  box->setObjectName(objectName);
  box->setReadOnly(true);
  // QLineEdit leaves the cursor at the end of the text it is given; at 0 a path longer than the
  // box shows its beginning.
  box->setCursorPosition(0);
  return box;
}

// Where the package installs the README, beside this program's prefix.
QString InstalledReadme() {
  // The macro must expand to a string literal, as it is joined with its neighbours at compile
  // time; cleanPath then resolves any ".." in the result without touching the disk.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" ELLIPSOID_BIN_TO_DOC
                                                                  "/README.md.gz");
}

}  // namespace

const std::vector<std::pair<QString, QString>>& WindowKeys() {
  // Text only: a key rebound in TLookupKeys must be changed here by hand as well. Built on the
  // first call, and the returned reference stays valid until the program ends.
  static const std::vector<std::pair<QString, QString>> keys = {
      {"Alt+Left", "The previous ellipsoid, as the left arrow."},
      {"Alt+Right", "The next ellipsoid, as the right arrow."},
      {"Ctrl+F", "Go to an ellipsoid by its code or part of its name."},
      {"F2",
       "Details: b as Apply writes it, the stored B, the derived figures and radii, WKT2 and "
       "PROJ texts."},
      {"Ctrl+Shift+C", "Copy the shown ellipsoid as WKT2."},
      {"Ctrl+Shift+V",
       "After New...: fill the boxes from a WKT, PROJ or EPSG definition on the clipboard."},
      {"Ctrl+Shift+N",
       "New from EPSG: choose one of PROJ's EPSG ellipsoids to start a New entry with."},
      {"F1", "This help."},
  };
  return keys;
}

THelpDialog::THelpDialog(QWidget* parent, const QString& databaseFile,
                         const QString& safetyCopyDirectory)
    : QDialog(parent) {
  setObjectName("HelpDialog");
  setWindowTitle(kHelpCaption);
  setModal(true);
  auto* keys = new QTreeWidget(this);
  keys->setObjectName("HelpKeys");
  keys->setAccessibleName("Keys of the window");
  keys->setRootIsDecorated(false);
  keys->setHeaderLabels({"Key", "What it does"});
  for (const auto& [key, meaning] : WindowKeys()) new QTreeWidgetItem(keys, {key, meaning});
  keys->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  keys->setWordWrap(true);

  auto* form = new QFormLayout;
  form->addRow("Database file:", ReadOnlyBox(this, "helpDatabaseFile", databaseFile));
  form->addRow("Safety copies:", ReadOnlyBox(this, "helpSafetyCopies", safetyCopyDirectory));
  auto* more = new QLabel(
      "The desktop entry's ellipsoid-editor-launch takes a safety copy before each session.\n"
      "More in \"man ellipsoid-editor\" and " +
          InstalledReadme() + ".",
      this);
  more->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close has the reject role, so this button emits rejected, never accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(keys, 1);
  layout->addLayout(form);
  layout->addWidget(more);
  layout->addWidget(buttons);
  resize(720, 420);
}

void ShowHelp(TfrmSetEllipsoid& form) {
  // The temporary dialog lives until exec() returns, so nothing is left to delete.
  THelpDialog(&form, QString::fromStdString(DatabaseFileShown(form.DatabaseFile())),
              QString::fromStdString(SafetyCopyDirectory()))
      .exec();
}
