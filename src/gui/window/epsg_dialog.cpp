#include "gui/window/epsg_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/controls/message_dlg.h"
#include "lib/figures/ellipsoid_figures.h"
#include "lib/figures/shortest_number.h"

namespace {

enum TColumn { kCode, kName, kSemiMajorAxis, kInverseFlattening, kInTable };

// What a name or another name is searched in: as written, and with the
// underscores of the ESRI names ("Krasovsky_1940") read as blanks.
QString Searchable(const TEpsgEllipsoid& ellipsoid) {
  QString text = QString::fromStdString(ellipsoid.name);
  for (const std::string& alias : ellipsoid.aliases) {
    const QString name = QString::fromStdString(alias);
    text += '\n' + name + '\n' + QString(name).replace('_', ' ');
  }
  return text;
}

bool Matches(const TEpsgEllipsoid& ellipsoid, const QString& text) {
  return text.isEmpty() || QString::fromStdString(ellipsoid.code) == text ||
         Searchable(ellipsoid).contains(text, Qt::CaseInsensitive);
}

}  // namespace

std::optional<double> InverseFlatteningTaken(const TEpsgEllipsoid& ellipsoid) {
  if (ellipsoid.IsSphere()) return std::nullopt;
  if (ellipsoid.semiMinorAxisGiven)
    return InverseFlatteningFromAxes(ellipsoid.semiMajorAxis, ellipsoid.semiMinorAxis);
  if (ellipsoid.inverseFlattening == 0) return std::nullopt;
  return ellipsoid.inverseFlattening;
}

TEpsgDialog::TEpsgDialog(QWidget* parent, const TEpsgList& list,
                         const std::map<std::string, std::string>& namesInTable)
    : QDialog(parent),
      ellipsoids_(list),
      filter_(new QLineEdit(this)),
      list_(new QTreeWidget(this)) {
  setObjectName("EpsgDialog");
  setWindowTitle(kEpsgCaption);
  setModal(true);
  auto* prompt = new QLabel(kEpsgPrompt, this);
  prompt->setBuddy(filter_);
  filter_->setObjectName("EpsgFilter");
  filter_->setAccessibleName(kEpsgPrompt);
  filter_->installEventFilter(this);

  list_->setObjectName("EpsgList");
  list_->setAccessibleName("EPSG ellipsoids");
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setHeaderLabels({"Code", "Name", "a (m)", "1/f", "In the table as"});
  for (size_t i = 0; i < list.ellipsoids.size(); ++i) {
    const TEpsgEllipsoid& ellipsoid = list.ellipsoids[i];
    const std::optional<double> inverseFlattening = InverseFlatteningTaken(ellipsoid);
    const auto inTable = namesInTable.find(ellipsoid.code);
    auto* row = new QTreeWidgetItem(
        list_,
        {QString::fromStdString(ellipsoid.code), QString::fromStdString(ellipsoid.name),
         QString::fromStdString(ShortestText(ellipsoid.semiMajorAxis)),
         inverseFlattening ? QString::fromStdString(ShortestText(*inverseFlattening))
                           : QString("sphere"),
         inTable != namesInTable.end() ? QString::fromStdString(inTable->second) : QString()});
    row->setData(kCode, Qt::UserRole, static_cast<qulonglong>(i));
    if (!ellipsoid.aliases.empty()) {
      QStringList aliases;
      for (const std::string& alias : ellipsoid.aliases) aliases << QString::fromStdString(alias);
      row->setToolTip(kName, "Also: " + aliases.join(", "));
    }
  }
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(filter_, &QLineEdit::textChanged, this, &TEpsgDialog::Narrow);

  auto* source = new QLabel(
      QString("EPSG dataset %1 in PROJ's database. A code already in the table shows the name it "
              "has there.")
          .arg(list.datasetVersion.empty() ? QString("(version not named)")
                                           : QString::fromStdString(list.datasetVersion)),
      this);
  source->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("&New Entry");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(filter_);
  layout->addWidget(list_, 1);
  layout->addWidget(source);
  layout->addWidget(buttons);
  Narrow({});
  resize(760, 480);
}

void TEpsgDialog::Narrow(const QString& typed) {
  const QString text = typed.trimmed();
  QTreeWidgetItem* first = nullptr;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = list_->topLevelItem(i);
    const auto index = row->data(kCode, Qt::UserRole).toULongLong();
    const bool shown = Matches(ellipsoids_.ellipsoids[index], text);
    row->setHidden(!shown);
    if (shown && first == nullptr) first = row;
  }
  QTreeWidgetItem* current = list_->currentItem();
  if (current == nullptr || current->isHidden()) list_->setCurrentItem(first);
  if (first == nullptr) list_->clearSelection();
}

void TEpsgDialog::accept() {
  QTreeWidgetItem* row = list_->currentItem();
  if (row == nullptr || row->isHidden()) {
    MessageDlg(kEpsgCaption, EpsgNoMatchText(filter_->text().trimmed()), mtInformation,
               MsgDlgSet({mbOK}), 0);
    filter_->setFocus();
    return;
  }
  const TEpsgEllipsoid& ellipsoid =
      ellipsoids_.ellipsoids[row->data(kCode, Qt::UserRole).toULongLong()];
  if (!InverseFlatteningTaken(ellipsoid)) {
    MessageDlg(kEpsgCaption,
               EpsgSphereText(QString::fromStdString(ellipsoid.name),
                              QString::fromStdString(ellipsoid.code)),
               mtInformation, MsgDlgSet({mbOK}), 0);
    return;
  }
  taken_ = &ellipsoid;
  QDialog::accept();
}

bool TEpsgDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == filter_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
        key == Qt::Key_PageDown) {
      QKeyEvent copy(QEvent::KeyPress, key, static_cast<QKeyEvent*>(event)->modifiers());
      QCoreApplication::sendEvent(list_, &copy);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
