/*
 * Lays the figures of one ellipsoid row out as a form of labelled text boxes, with "no figure"
 * text wherever a value is absent. The constructor does all the work: small helpers turn optional
 * numbers into text, AddValue and MakeValue put each text into a box, and the box's object name is
 * the key by which Value later finds it. The details are read only during construction, so nothing
 * on the form follows a later change of the row.
 */
#include "gui/window/details_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "gui/window/epsg_comparison.h"
#include "gui/window/lookup_texts.h"
#include "lib/figures/ellipsoid_formats.h"
#include "lib/figures/shortest_number.h"

namespace {

// Derived figures are shown with 17 significant digits, enough to tell every
// double apart.
constexpr int kFigureDigits = 17;

QString Figure(const std::optional<double>& value) {
  if (!value) return kNoFigure;
  return QString::fromStdString(SignificantText(*value, kFigureDigits));
}

// The numbers as read, in the shortest text that gives them back.
QString Number(const std::optional<double>& value) {
  if (!value) return kNoFigure;
  return QString::fromStdString(ShortestBoxText(*value));
}

// The sign tells the direction: b 6356752.5 against a stored 6356752.25 gives 0.25, positive
// because the recomputed b is the larger. Without either operand there is no difference to show,
// and a missing one must not count as zero.
QString Difference(const std::optional<double>& b, const std::optional<double>& stored) {
  if (!b || !stored) return kNoFigure;
  return Figure(*b - *stored);
}

QString Position(const TEllipsoidDetails& details) {
  // Positions count from 1, so 0 can stand for "no row" and must not be printed as a place.
  if (details.position == 0) return kNoFigure;
  if (details.allRowsRead)
    return QString("%1 of %2 (every row read)").arg(details.position).arg(details.rowsRead);
  // The total is open while rows remain unread: position 3 with 50 rows read gives "3 of 50 read
  // so far".
  return QString("%1 of %2 read so far").arg(details.position).arg(details.rowsRead);
}

// A shared code is said outright: Apply and Delete act on every row with it.
QString RowsWithCode(const std::optional<int>& rows) {
  if (!rows) return kNoFigure;
  if (*rows <= 1) return QString::number(*rows);
  // One arg() call fills both %1 markers, so the count appears twice from a single argument.
  return QString("%1: the code is shared; Apply and Delete act on all %1 of them").arg(*rows);
}

}  // namespace

TDetailsDialog::TDetailsDialog(QWidget* parent, const TEllipsoidDetails& details)
    : QDialog(parent) {
  setObjectName("DetailsDialog");
  setWindowTitle(kDetailsCaption);
  setModal(true);
  const TEllipsoidFigures& f = details.figures;
  // Both texts need a and 1/f. This flag guards the dereferences below and later decides whether
  // the Copy buttons work, so the placeholder text cannot be copied through them.
  const bool formats = f.semiMajorAxis && f.inverseFlattening;
  const QString wkt = formats ? QString::fromStdString(EllipsoidWkt2(details.name, *f.semiMajorAxis,
                                                                     *f.inverseFlattening))
                              : kNoFigure;
  const QString proj =
      formats ? QString::fromStdString(EllipsoidProjString(*f.semiMajorAxis, *f.inverseFlattening))
              : kNoFigure;

  // The form has no parent yet; it passes to the dialog when it is added to the outer layout
  // below. The boxes are children of the dialog from the start.
  auto* form = new QFormLayout;
  AddValue(form, "Semi-major axis a (m):", "semiMajorAxis", Number(f.semiMajorAxis));
  AddValue(form, "Inverse flattening 1/f:", "inverseFlattening", Number(f.inverseFlattening));
  AddValue(form, "Semi-minor axis b, as Apply writes it (m):", "semiMinorAxis",
           Figure(f.semiMinorAxis));
  AddValue(form, "Stored B (m):", "storedSemiMinorAxis", Figure(details.storedSemiMinorAxis));
  AddValue(form, "b − stored B (m):", "semiMinorAxisDifference",
           Difference(f.semiMinorAxis, details.storedSemiMinorAxis));
  AddValue(form, "Flattening f:", "flattening", Figure(f.flattening));
  AddValue(form, "First eccentricity squared e²:", "eccentricitySquared",
           Figure(f.eccentricitySquared));
  AddValue(form, "Second eccentricity squared e′²:", "secondEccentricitySquared",
           Figure(f.secondEccentricitySq));
  AddValue(form, "Third flattening n:", "thirdFlattening", Figure(f.thirdFlattening));
  AddValue(form, "Mean radius (2a + b)/3 (m):", "meanRadius", Figure(f.meanRadius));
  AddValue(form, "Authalic radius R₂, of equal area (m):", "authalicRadius",
           Figure(f.authalicRadius));
  AddValue(form, "Volumetric radius R₃ = ∛(a²b) (m):", "volumetricRadius",
           Figure(f.volumetricRadius));
  AddValue(form, "Polar radius of curvature c = a²/b (m):", "polarRadiusOfCurvature",
           Figure(f.polarRadiusOfCurvature));
  AddValue(form, "Meridian quadrant, equator to pole (m):", "meridianQuadrant",
           Figure(f.meridianQuadrant));
  // These two rows are built by hand because AddValue puts a lone box in a row, while these pair
  // the box with a button. The box still comes from MakeValue, so Value finds it by "wkt" or
  // "proj".
  for (const auto& [label, name, text] :
       {std::tuple{"WKT2:", "wkt", wkt}, std::tuple{"PROJ string:", "proj", proj}}) {
    QLineEdit* value = MakeValue(name, text);
    // The row's label names no buddy when the row holds a layout.
    value->setAccessibleName(QString(label).chopped(1));
    auto* copy = new QPushButton("Copy", this);
    copy->setObjectName(QString(name) + "Copy");
    copy->setAccessibleName(QString("Copy the %1").arg(QString(label).chopped(1)));
    copy->setEnabled(formats);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // Copy instead of Close.
    copy->setAutoDefault(false);
    // The captured box is a child of the dialog, as the button is, and the dialog is the
    // connection's context, so the pointer stays valid for as long as a click can arrive.
    connect(copy, &QPushButton::clicked, this,
            [value] { QApplication::clipboard()->setText(value->text()); });
    auto* line = new QHBoxLayout;
    line->addWidget(value, 1);
    line->addWidget(copy);
    form->addRow(label, line);
  }
  // The row is left out altogether when there is no comparison to make, and Value("epsg") then
  // returns a null string.
  if (const auto epsg = EpsgComparisonLine(details.code, f)) AddValue(form, "EPSG:", "epsg", *epsg);
  AddValue(form, "Rows with this code:", "rowsWithCode", RowsWithCode(details.rowsWithCode));
  AddValue(form, "Database file:", "databaseFile", QString::fromStdString(details.databaseFile));
  AddValue(form, "Row:", "position", Position(details));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close has the reject role in a button box, so a click arrives as rejected, not accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The height is asked for only after the layout is filled; earlier the hint would not count the
  // rows.
  resize(640, sizeHint().height());
}

QLineEdit* TDetailsDialog::MakeValue(const QString& objectName, const QString& value) {
  auto* box = new QLineEdit(value, this);
  box->setObjectName(objectName);
  box->setReadOnly(true);
  // Setting the text leaves the cursor at its end, which would scroll a long WKT text so that its
  // beginning is out of view.
  box->setCursorPosition(0);
  return box;
}

void TDetailsDialog::AddValue(QFormLayout* layout, const QString& label, const QString& objectName,
                              const QString& value) {
  layout->addRow(label, MakeValue(objectName, value));
}

// An unknown name gives a null string, which isEmpty() does not tell apart from a box that is
// empty.
QString TDetailsDialog::Value(const QString& objectName) const {
  const auto* box = findChild<QLineEdit*>(objectName);
  return box != nullptr ? box->text() : QString();
}
