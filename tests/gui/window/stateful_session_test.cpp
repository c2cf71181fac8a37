// Random sequences of what a user does in the real window (typing, pasting,
// stepping, New, Apply, Delete answered OK or Cancel), interleaved with
// another program's reads, writes (renames, deletes, INSERT OR REPLACE,
// inserts) and locks and with injected I/O errors, on a real file in rollback
// or WAL mode (asserted). After every step the file must hold exactly what a
// model of it says: the model takes every change the window reported as done
// (no message, or a message that does not say "not saved"/"not deleted"),
// every write the other program made, and nothing else; a command acts on
// the texts the user typed, whatever was refused since; a fault excuses only
// the command it meets. Other programs must be able to read and begin
// writing after every step; at the end, stepping must reach every row of the
// file once, rows known by their rowid. Half the sequences run on the sample
// with its primary key, half on a table as real ones are: no primary key,
// NULL and shared codes, identical rows, doubles that need 17 digits; an
// Apply or Delete that would change several rows asks first, and is answered
// Yes or No.
//
// ./test runs a short run (RC_PARAMS in tests/CMakeLists.txt); a long run:
//   RC_PARAMS="max_success=300 max_size=40" QT_QPA_PLATFORM=offscreen
//   build/tests/test_stateful_session
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>
#include <sqlite3.h>
#include <QApplication>
#include <QClipboard>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "lib/data/sql_query.h"
#include "lib/data/sqlite3_connection.h"
#include "lib/figures/shortest_number.h"
#include "lib/rules/ellipsoid_rules.h"
#include "lib/rules/str_to_float.h"
#include "support/database_file.h"
#include "support/dialogs.h"
#include "support/editor_session.h"
#include "support/faulty_vfs.h"
#include "support/other_program.h"
#include "support/sql_recorder.h"

namespace {

using namespace std::chrono_literals;

struct Row {
  std::string code;
  std::string name;
  double a = 0, b = 0, invF = 0;
  auto Key() const { return std::tie(code, name, a, b, invF); }
  bool operator<(const Row& other) const { return Key() < other.Key(); }
  bool operator==(const Row& other) const { return Key() == other.Key(); }
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << std::setprecision(17) << row.code << "|" << row.name << "|" << row.a << "|" << row.b
             << "|" << row.invF;
}

// A NULL code as the model holds it: no code typed or listed equals it.
const std::string kNullCode = "\x01NULL";

// The rows of the file, read by another program that waits for no lock;
// nullopt when it cannot read.
std::optional<std::vector<Row>> ReadFile(const std::string& path) {
  UntracedScope untraced;
  sqlite3* db = nullptr;
  std::optional<std::vector<Row>> rows;
  sqlite3_stmt* select = nullptr;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT CODE, NAME, A, B, INV_F FROM ELLIPSOIDS", -1, &select,
                         nullptr) == SQLITE_OK) {
    rows.emplace();
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
      auto text = [&](int i) {
        const auto* value = sqlite3_column_text(select, i);
        return value == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(value));
      };
      const bool nullCode = sqlite3_column_type(select, 0) == SQLITE_NULL;
      rows->push_back({nullCode ? kNullCode : text(0), text(1), sqlite3_column_double(select, 2),
                       sqlite3_column_double(select, 3), sqlite3_column_double(select, 4)});
    }
    if (rc != SQLITE_DONE) rows.reset();
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  if (rows) std::sort(rows->begin(), rows->end());
  return rows;
}

// The journal mode SQLite reports on `db`.
std::string JournalModeOf(sqlite3* db) {
  UntracedScope untraced;
  sqlite3_stmt* pragma = nullptr;
  std::string mode;
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &pragma, nullptr) == SQLITE_OK &&
      sqlite3_step(pragma) == SQLITE_ROW)
    mode = reinterpret_cast<const char*>(sqlite3_column_text(pragma, 0));
  sqlite3_finalize(pragma);
  return mode;
}

// Whether another program, waiting for no lock, can take the write lock.
bool OtherProgramCanBeginWriting(const std::string& path) {
  UntracedScope untraced;
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  const bool began = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return began;
}

// Another program's write, waiting for no lock: whether it went in.
bool OtherProgramWrites(const std::string& path, const std::string& sql) {
  UntracedScope untraced;
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  const bool written = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return written;
}

// What the user might type; codes are the sample's, new ones and one with
// blanks around it, numbers valid and invalid for both kinds of entry.
const std::vector<QString> kNames = {"Alpha", "กรุงเทพ", "  Padded  ", "", "O'Brien \"x\""};
const std::vector<QString> kCodes = {"1024", "7030", "7019", "9001", "9002", " 7030 ", "", "7043"};
const std::vector<QString> kAxes = {"6378137", "6378388", "6377397.155", "6300000", "abc", ""};
const std::vector<QString> kFlattenings = {"298.257223563", "299.1528128", "297", "250", "x", ""};

// The number Apply reads from a box (the conversion has its own tests).
std::optional<long double> Number(const QString& text) {
  long double value = 0;
  if (!TryStrToFloat(text.toStdString(), value)) return std::nullopt;
  return value;
}

// Sequences and steps run in this process, printed at its end for the
// README's figure of a long run.
long g_sequences = 0;
long g_steps = 0;

class RunFigures : public ::testing::Environment {
 public:
  void TearDown() override { std::cout << g_sequences << " sequences, " << g_steps << " steps\n"; }
};
const auto* const g_runFigures = ::testing::AddGlobalTestEnvironment(new RunFigures);

// A fault that meets the next command.
enum class Fault { None, ShortRead, HeldRead, IoError };

class Session {
 public:
  Session(bool wal, bool realTable) : wal_(wal), keyed_(!realTable) {
    if (realTable) {
      CreateRealTable(Path());
    } else {
      session_.CreateSampleDatabase();
    }
    if (wal) ExecSql(Path(), "PRAGMA journal_mode=WAL");
    model_ = ReadFile(Path()).value();
    form_ = session_.Start();
    // The mode is really in force, on the window's own connection too.
    const char* mode = wal ? "wal" : "delete";
    RC_ASSERT(QueryValue(Path(), "PRAGMA journal_mode") == std::optional<std::string>(mode));
    RC_ASSERT(JournalModeOf(form_->Connection()->Handle()) == mode);
    Rebaseline();
    for (const SqlRow& row : QuerySql(Path(), "SELECT rowid FROM ELLIPSOIDS"))
      firstRowids_.insert(std::stoll(row[0].value()));
  }
  ~Session() {
    if (form_ != nullptr) QTest::mouseClick(form_->cmdCancel, Qt::LeftButton);
  }

  std::string Path() const { return session_.DatabasePath(); }
  TfrmSetEllipsoid& Form() { return *form_; }
  bool Wal() const { return wal_; }
  const std::vector<Row>& Model() const { return model_; }

  // Typing, stepping and New show no message of their own, but settling a
  // row reports a box that holds no number; such errors are answered with
  // OK, as a person going on would.
  void Type(QWidget* box, const QString& text) {
    Answered([&] { TypeInto(box, text); });
    Typed(box);
  }
  void Paste(QWidget* box, const QString& text) {
    Answered([&] {
      FocusByTab(box);
      QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
      QApplication::clipboard()->setText(text);
      QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    });
    Typed(box);
  }
  void Step(TDBNavButtonType button) {
    Answered([&] { QTest::mouseClick(form_->DBNavigator1->Button(button), Qt::LeftButton); });
    Rebaseline();
  }
  void New() {
    Answered([&] { QTest::mouseClick(form_->cmdNew, Qt::LeftButton); });
    Rebaseline();
  }

  void Apply(Fault fault, int failAt, bool sharedYes) {
    CheckBoxesHoldWhatWasTyped();
    const bool enabled = form_->cmdApply->isEnabled();
    const bool newEntry = form_->NewRecordState();
    const std::string name = boxes_[0].trimmed().toStdString();
    const std::string code = boxes_[1].trimmed().toStdString();
    // A box nobody typed over stands for its row's stored double.
    const std::optional<long double> a = BoxNumber(*form_->dbtxtSemiMajorAxis, boxes_[2]);
    const std::optional<long double> invF = BoxNumber(*form_->dbtxtFlattening, boxes_[3]);
    const int sharing = Count(code);
    std::vector<SeenDialog> seen = Run(form_->cmdApply, true, sharedYes, fault, failAt);
    const bool asked = TakeSharedCodeQuestion(seen, code, sharing);
    if (asked && !sharedYes) {
      // Declined: rolled back like a refused write; Apply stays on.
      RC_ASSERT(seen.empty() || MayFail(fault));
      RC_ASSERT(form_->cmdApply->isEnabled());
      return;
    }

    // What a fault-free Apply does, from the texts the user saw.
    enum class Expect { Nothing, Warning, Written, Error } expected = Expect::Nothing;
    if (!enabled || name.empty() || code.empty()) {
      expected = Expect::Nothing;
    } else if (newEntry) {
      if (!a || !invF || *a <= 6377000 || *invF <= 297) {
        expected = Expect::Warning;
      } else {
        // The sample's code is its key; a table without one takes any code.
        expected = keyed_ && Has(code) ? Expect::Error : Expect::Written;
      }
    } else {
      expected = (!a || !invF || !Has(code)) ? Expect::Warning : Expect::Written;
    }

    if (expected == Expect::Nothing || expected == Expect::Warning) {
      RC_ASSERT(seen.size() == (expected == Expect::Warning ? 1u : 0u) || MayFail(fault));
      if (!seen.empty()) RC_ASSERT(seen[0].icon == QMessageBox::Question || MayFail(fault));
      if (!seen.empty() && seen[0].icon == QMessageBox::Critical)
        RC_ASSERT(seen[0].text.contains("was not saved"));
      return;
    }
    if (!seen.empty()) {
      RC_ASSERT(seen.size() == 1u);
      RC_ASSERT(seen[0].icon == QMessageBox::Critical);
      RC_ASSERT(expected == Expect::Error || fault == Fault::HeldRead || MayFail(fault));
      // A refusal says that the change is lost, and Apply is back to try
      // again. An error that does not say so came after the commit point.
      if (seen[0].text.contains("was not saved")) {
        RC_ASSERT(form_->cmdApply->isEnabled());
        RC_ASSERT(form_->NewRecordState() == newEntry);
        return;
      }
    }
    RC_ASSERT(expected == Expect::Written);
    // Several rows are never written without the question.
    RC_ASSERT(newEntry || sharing <= 1 || asked);
    RC_ASSERT(!form_->cmdApply->isEnabled());
    Rebaseline();
    const Row written = {code, name, ToStatementDouble(*a),
                         ToStatementDouble(DeriveSemiMinorAxis(*a, *invF)),
                         ToStatementDouble(*invF)};
    if (newEntry) {
      model_.push_back(written);
    } else {
      for (Row& row : model_) {
        if (row.code == code) row = written;
      }
    }
    std::sort(model_.begin(), model_.end());
  }

  void Delete(bool ok, Fault fault, int failAt, bool sharedYes) {
    CheckBoxesHoldWhatWasTyped();
    const bool newEntry = form_->NewRecordState();
    const std::string code = boxes_[1].toStdString();
    const int sharing = Count(code);
    std::vector<SeenDialog> seen = Run(form_->cmdDelete, ok, sharedYes, fault, failAt);
    RC_ASSERT(!seen.empty());
    RC_ASSERT(seen[0].text == QString("ยืนยันว่าต้องการลบทรงรี"));
    if (!ok) {
      RC_ASSERT(seen.size() == 1u);
      return;
    }
    const bool asked = TakeSharedCodeQuestion(seen, code, sharing);
    if (asked && !sharedYes) {
      RC_ASSERT(seen.size() == 1u || MayFail(fault));
      return;
    }
    // Several rows are never deleted without the question, unless the
    // delete failed.
    if (sharing > 1 && !asked) RC_ASSERT(seen.size() > 1);
    if (seen.size() > 1 && seen[1].icon == QMessageBox::Critical) {
      RC_ASSERT(fault == Fault::HeldRead || MayFail(fault));
      if (seen[1].text.contains("were not deleted")) {
        // Refused: what the user typed and a pending New entry stay for
        // the retry the message invites.
        RC_ASSERT(form_->NewRecordState() == newEntry);
        return;
      }
    } else {
      // Only a warning, and only when no row had the code.
      RC_ASSERT((seen.size() > 1) == !Has(code));
    }
    std::erase_if(model_, [&](const Row& row) { return row.code == code; });
    Rebaseline();
  }

  // Another program's write, waiting for no lock; the model takes it when it
  // went in.
  void OtherProgramUpdates(const std::string& code, const std::string& name) {
    if (OtherProgramWrites(
            Path(), "UPDATE ELLIPSOIDS SET NAME = '" + name + "' WHERE CODE = '" + code + "'")) {
      for (Row& row : model_) {
        if (row.code == code) row.name = name;
      }
      std::sort(model_.begin(), model_.end());
    }
  }
  void OtherProgramDeletes(const std::string& code) {
    if (OtherProgramWrites(Path(), "DELETE FROM ELLIPSOIDS WHERE CODE = '" + code + "'")) {
      std::erase_if(model_, [&](const Row& row) { return row.code == code; });
    }
  }
  // INSERT OR REPLACE: the row gets a new place in the table (and a new
  // rowid).
  void OtherProgramReplaces(const std::string& code, const std::string& name) {
    const Row row = {code, name, 6378000, 6356000, 298};
    if (OtherProgramWrites(Path(), "INSERT OR REPLACE INTO ELLIPSOIDS VALUES ('" + name + "', '" +
                                       code + "', 6378000, 6356000, 298)")) {
      // Without a key nothing conflicts: the row is added.
      if (keyed_) std::erase_if(model_, [&](const Row& held) { return held.code == code; });
      model_.push_back(row);
      std::sort(model_.begin(), model_.end());
    }
  }

  // The invariants after every step.
  void Check() {
    ++g_steps;
    const std::optional<std::vector<Row>> file = ReadFile(Path());
    RC_ASSERT(file.has_value());  // other programs can read
    // ... and begin writing: the window keeps no write lock between commands.
    RC_ASSERT(OtherProgramCanBeginWriting(Path()));
    if (*file != model_) {
      std::vector<Row> onlyInFile, onlyInModel;
      std::set_difference(file->begin(), file->end(), model_.begin(), model_.end(),
                          std::back_inserter(onlyInFile));
      std::set_difference(model_.begin(), model_.end(), file->begin(), file->end(),
                          std::back_inserter(onlyInModel));
      RC_FAIL(::testing::PrintToString(onlyInFile) + " in the file, " +
              ::testing::PrintToString(onlyInModel) + " in the model");
    }
  }

  // Stepping from the first row, once the boxes hold numbers that can be
  // settled into the row, reaches every row of the file, known by its rowid:
  // each row the file held at the start exactly once, each row added since
  // (by the window or another program, which the window's read may not
  // reach until it reloads) at most once. Beside them only rows another
  // program deleted after they were read, and New entries not written.
  void CheckEveryRowReachable() {
    TSQLQuery* rows = form_->BrowseRecordSet();
    RC_ASSERT(rows->Active());
    Type(form_->dbtxtSemiMajorAxis, "6378137");
    Type(form_->dbtxtFlattening, "298.257223563");
    for (int i = 0; i < 500 && !rows->Bof(); ++i) Step(nbPrior);
    std::map<std::int64_t, int> reached;
    for (int i = 0; i < 500; ++i) {
      if (const auto rowid = rows->CurrentRowId()) ++reached[*rowid];
      Step(nbNext);
      if (rows->Eof()) break;
    }
    RC_ASSERT(rows->Eof());
    for (const SqlRow& row : QuerySql(Path(), "SELECT rowid, CODE FROM ELLIPSOIDS")) {
      const std::int64_t rowid = std::stoll(row[0].value());
      const int times = reached[rowid];
      const std::string what = row[1].value_or("NULL") + " (rowid " + row[0].value() + ")";
      if (times > 1) RC_FAIL(what + " is reached more than once");
      if (firstRowids_.contains(rowid) && times < 1) RC_FAIL(what + " is out of reach");
    }
  }

 private:
  // An I/O error may also meet a later command: SQLite does not report every
  // failed I/O operation (an unlock during a rollback, say) at once, but
  // keeps the file in an error state that the next statement reports. That
  // error too must say the change is lost.
  bool MayFail(Fault fault) const { return fault == Fault::IoError; }

  // What the boxes show after a command that re-shows them; typing is
  // recorded on top of it.
  void Rebaseline() {
    boxes_ = {form_->dbcboEllipsoidName->Text(), form_->dbtxtEllipsoidCode->Text(),
              form_->dbtxtSemiMajorAxis->Text(), form_->dbtxtFlattening->Text()};
  }
  void Typed(QWidget* box) {
    for (size_t i = 0; i < 4; ++i) {
      QWidget* boxes[] = {form_->dbcboEllipsoidName, form_->dbtxtEllipsoidCode,
                          form_->dbtxtSemiMajorAxis, form_->dbtxtFlattening};
      if (boxes[i] != box) continue;
      // What the box took of the typing (a number box refuses letters).
      boxes_[i] = box == form_->dbcboEllipsoidName ? form_->dbcboEllipsoidName->Text()
                                                   : static_cast<TDBEdit*>(box)->Text();
    }
  }
  // A command meets the texts the user left in the boxes, whatever failed
  // or was refused since. Number boxes may show a number in its display form.
  void CheckBoxesHoldWhatWasTyped() {
    RC_ASSERT(form_->dbcboEllipsoidName->Text() == boxes_[0]);
    RC_ASSERT(form_->dbtxtEllipsoidCode->Text() == boxes_[1]);
    for (int i : {2, 3}) {
      const QString shown = (i == 2 ? form_->dbtxtSemiMajorAxis : form_->dbtxtFlattening)->Text();
      if (shown != boxes_[i]) RC_ASSERT(Number(shown) && Number(shown) == Number(boxes_[i]));
      boxes_[i] = shown;
    }
  }

  bool Has(const std::string& code) const { return Count(code) > 0; }
  int Count(const std::string& code) const {
    return static_cast<int>(std::count_if(model_.begin(), model_.end(),
                                          [&](const Row& row) { return row.code == code; }));
  }

  // The number Apply takes from a number box: while the box still shows its
  // row's value, the stored double's shortest box text read as typed (B
  // derives from those digits; the double reads back to the last bit), else
  // the text the user left.
  static std::optional<long double> BoxNumber(const TDBEdit& box, const QString& text) {
    if (const std::optional<TValue> shown = box.ShownFieldValue()) {
      if (const double* value = std::get_if<double>(&*shown)) {
        if (!std::isfinite(*value)) return std::nullopt;
        return Number(QString::fromStdString(ShortestBoxText(*value)));
      }
    }
    return Number(text);
  }

  // Takes the question before a write that changed several rows out of
  // `seen` (after the delete confirmation, if any); checks that it names the
  // count of rows with `code`, and that it comes exactly when that count is
  // above one, unless the write failed before it could ask.
  bool TakeSharedCodeQuestion(std::vector<SeenDialog>& seen, const std::string& code, int sharing) {
    const QString start = QString("%1 ellipsoids have the code \"%2\":")
                              .arg(sharing)
                              .arg(QString::fromStdString(code));
    for (auto it = seen.begin(); it != seen.end(); ++it) {
      if (!it->text.contains("ellipsoids have the code")) continue;
      RC_ASSERT(sharing > 1);
      RC_ASSERT(it->text.startsWith(start));
      RC_ASSERT(it->defaultButton == QString("&No"));
      seen.erase(it);
      return true;
    }
    return false;
  }

  template <class Action>
  void Answered(Action action) {
    DialogAnswers answers;
    for (int i = 0; i < 4; ++i) answers.Expect(PressEnter());
    action();
    for (const SeenDialog& seen : answers.Seen()) RC_ASSERT(seen.icon == QMessageBox::Critical);
  }

  // Clicks `button` with `fault` around the click. The delete confirmation
  // is answered with OK or Cancel as `confirm` says, every other dialog with
  // Enter. Returns the command's dialogs.
  std::vector<SeenDialog> Run(QWidget* button, bool confirm, bool sharedYes, Fault fault,
                              int failAt) {
    DialogAnswers answers;
    for (int i = 0; i < 4; ++i) {
      answers.Expect([confirm, sharedYes](QMessageBox* box) {
        const bool confirmation = box->text() == QString("ยืนยันว่าต้องการลบทรงรี");
        const bool question = box->text().contains("ellipsoids have the code");
        if (question && sharedYes) return ClickButton("&Yes")(box);
        (confirmation && !confirm ? PressEscape() : PressEnter())(box);
      });
    }
    std::unique_ptr<OtherProgramLock> reader;
    if (fault == Fault::ShortRead || fault == Fault::HeldRead) {
      reader = std::make_unique<OtherProgramLock>(Path());
      if (fault == Fault::ShortRead) reader->ReleaseAfter(300ms);
    }
    if (fault == Fault::IoError) vfs_.FailAt(failAt);
    QTest::mouseClick(button, Qt::LeftButton);
    vfs_.FailAt(0);
    reader.reset();
    // Clicking the button takes the focus from a box, which reports a pasted
    // text its field cannot take; that error is not the command's.
    std::vector<SeenDialog> seen;
    for (const SeenDialog& dialog : answers.Seen()) {
      if (dialog.text.contains("is not a valid")) continue;
      seen.push_back(dialog);
    }
    return seen;
  }

  bool wal_;
  bool keyed_;                          // the sample's table, whose CODE is its primary key
  std::set<std::int64_t> firstRowids_;  // the rows of the file at the start
  std::array<QString, 4> boxes_;        // name, code, a, 1/f as the user left them
  FaultyVfs vfs_;                       // before the session, whose connection opens through it
  EditorSession session_;
  TfrmSetEllipsoid* form_ = nullptr;
  std::vector<Row> model_;
};

struct Model {};  // the file's model lives in the session: it follows what the user was told
using Command = rc::state::Command<Model, Session>;

QWidget* BoxOf(TfrmSetEllipsoid& form, int box) {
  switch (box) {
    case 0:
      return form.dbcboEllipsoidName;
    case 1:
      return form.dbtxtEllipsoidCode;
    case 2:
      return form.dbtxtSemiMajorAxis;
    default:
      return form.dbtxtFlattening;
  }
}

const std::vector<QString>& TextsOf(int box) {
  static const std::vector<QString>* texts[] = {&kNames, &kCodes, &kAxes, &kFlattenings};
  return *texts[box];
}

struct TypeText : Command {
  int box = *rc::gen::inRange(0, 4);
  QString text = *rc::gen::elementOf(TextsOf(box));
  bool paste = *rc::gen::arbitrary<bool>();
  void run(const Model&, Session& s) const override {
    QWidget* target = BoxOf(s.Form(), box);
    if (paste) {
      s.Paste(target, text);
    } else {
      s.Type(target, text);
    }
    s.Check();
  }
  void show(std::ostream& out) const override {
    out << (paste ? "Paste " : "Type ") << text.toStdString() << " into box " << box;
  }
};

struct StepRows : Command {
  bool forward = *rc::gen::arbitrary<bool>();
  int times = *rc::gen::inRange(1, 15);
  void run(const Model&, Session& s) const override {
    for (int i = 0; i < times; ++i) s.Step(forward ? nbNext : nbPrior);
    s.Check();
  }
  void show(std::ostream& out) const override { out << (forward ? "Next x" : "Prior x") << times; }
};

struct NewEntry : Command {
  void run(const Model&, Session& s) const override {
    s.New();
    s.Check();
  }
  void show(std::ostream& out) const override { out << "New"; }
};

Fault SomeFault() {
  return *rc::gen::weightedElement<Fault>(
      {{12, Fault::None}, {2, Fault::ShortRead}, {1, Fault::HeldRead}, {3, Fault::IoError}});
}

const char* NameOf(Fault fault) {
  switch (fault) {
    case Fault::None:
      return "";
    case Fault::ShortRead:
      return " past a short read";
    case Fault::HeldRead:
      return " against a held read";
    case Fault::IoError:
      return " with an I/O error at operation ";
  }
  return "";
}

struct ApplyEntry : Command {
  Fault fault = SomeFault();
  int failAt = *rc::gen::inRange(1, 40);
  bool sharedYes = *rc::gen::arbitrary<bool>();
  void run(const Model&, Session& s) const override {
    s.Apply(fault, failAt, sharedYes);
    s.Check();
  }
  void show(std::ostream& out) const override {
    out << "Apply" << (sharedYes ? " (Yes to a shared code)" : "") << NameOf(fault);
    if (fault == Fault::IoError) out << failAt;
  }
};

struct DeleteEntry : Command {
  bool ok = *rc::gen::weightedElement<bool>({{4, true}, {1, false}});
  Fault fault = SomeFault();
  int failAt = *rc::gen::inRange(1, 60);
  bool sharedYes = *rc::gen::arbitrary<bool>();
  void run(const Model&, Session& s) const override {
    s.Delete(ok, fault, failAt, sharedYes);
    s.Check();
  }
  void show(std::ostream& out) const override {
    out << "Delete, " << (ok ? "OK" : "Cancel") << (sharedYes ? " (Yes to a shared code)" : "")
        << NameOf(fault);
    if (fault == Fault::IoError) out << failAt;
  }
};

struct OtherProgramWrite : Command {
  enum Kind { Rename, Delete, Replace, Insert };
  Kind kind = *rc::gen::element(Rename, Delete, Replace, Insert);
  QString listedCode = *rc::gen::elementOf(kCodes);
  // Often a row the window has read: its first.
  bool firstRowRead = *rc::gen::arbitrary<bool>();
  int serial = *rc::gen::inRange(0, 1000);
  void run(const Model&, Session& s) const override {
    const std::string name = "Other " + std::to_string(serial);
    QString code = listedCode;
    TSQLQuery* rows = s.Form().BrowseRecordSet();
    if (firstRowRead && rows->Active() && !rows->IsEmpty()) {
      const auto* first =
          std::get_if<std::string>(&rows->Row(0)[rows->FieldByName("CODE").Index()]);
      if (first != nullptr) code = QString::fromStdString(*first);
    }
    switch (kind) {
      case Rename:
        s.OtherProgramUpdates(code.trimmed().toStdString(), name);
        break;
      case Delete:
        s.OtherProgramDeletes(code.trimmed().toStdString());
        break;
      case Replace:
        s.OtherProgramReplaces(code.trimmed().toStdString(), name);
        break;
      case Insert:
        s.OtherProgramReplaces("O" + std::to_string(serial), name);
        break;
    }
    s.Check();
  }
  void show(std::ostream& out) const override {
    const char* verbs[] = {"renames", "deletes", "replaces", "inserts"};
    out << "Another program " << verbs[kind] << " "
        << (kind == Insert ? "O" + std::to_string(serial)
            : firstRowRead ? std::string("the first row the window read")
                           : listedCode.toStdString());
  }
};

}  // namespace

RC_GTEST_PROP(StatefulSession, EveryAppliedChangeIsInTheFileOrReportedNotSaved, ()) {
  const bool wal = *rc::gen::arbitrary<bool>();
  const bool realTable = *rc::gen::arbitrary<bool>();
  Session session(wal, realTable);
  ++g_sequences;
  Model model;
  rc::state::check(model, session,
                   rc::state::gen::execOneOfWithArgs<TypeText, TypeText, TypeText, StepRows,
                                                     NewEntry, ApplyEntry, ApplyEntry, DeleteEntry,
                                                     OtherProgramWrite, OtherProgramWrite>());
  session.CheckEveryRowReachable();
}
