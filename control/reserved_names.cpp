#include "control/reserved_names.h"

#include <algorithm>
#include <vector>

#include "files/file_error.h"
#include "platform/refusal.h"
#include "text/escape.h"
#include "text/number_text.h"

namespace sudoku {

namespace {

// A file the batch writes, replaces or deletes.
struct Written {
  std::string name;
  std::string what;      // "the work file", "the report of puzzle number 12", ...
  std::string lines;     // the control lines that make its name ("" for a fixed name)
  bool inPlace = false;  // appended to or cut where it is, not made anew
};

// A file the batch must never write that way.
struct Protected {
  std::string name;
  std::string what;
  std::string lines;
};

std::vector<Protected> protectedFiles(const ControlLines& control) {
  return {{control.collectionFileName(), "the collection", "1"},
          {kControlFileName, "the control file", ""},
          {temporaryFileName(kControlFileName), "the control file's temporary", ""}};
}

// The fixed and derived names, without the reports. (The backup of the
// collection is not among them: it is only ever put in place by a rename, and
// one already there is set aside first.)
std::vector<Written> writtenFiles(const ControlLines& control) {
  std::vector<Written> files = {
      {kWorkFileName, "the work file", ""},
      {kBufferFileName, "the buffer file", ""},
      {control.resultFileName(), "the result file", "3", numberValue(control.puzzlePosition()) > 1},
  };
  if (control.outputName() == kNoPrintOutput) {
    files.push_back({kNoPrintFileName, "the file of every solution report", "3"});
  }
  return files;
}

// The marks that reports of the output can have: with the output "not" only
// the reports of puzzles not solved have names of their own.
std::vector<ReportMark> reportMarks(const ControlLines& control) {
  if (control.outputName() == kNoPrintOutput) return {ReportMark{.notSolved = true}};
  return {kReportMarks.begin(), kReportMarks.end()};
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The report number whose report is named `name`, when the batch can still
// reach it (this cycle's number or a later one); "" when none.
std::string reportNumberNaming(const std::string& name, const ControlLines& control,
                               bool foldCase) {
  const std::optional<ReportName> report = parseReportName(name, control.outputName(), foldCase);
  if (!report || (control.outputName() == kNoPrintOutput && !report->mark.notSolved)) return "";
  const std::string& digits = report->number;
  if (digits == control.reportNumber()) return digits;
  // Later numbers are written as number text, without leading zeros.
  bool later = digits[0] != '0' && digits.size() < 16 &&
               std::stod(digits) > numberValue(control.reportNumber());
  return later ? digits : "";
}

std::string linesText(const std::string& first, const std::string& second) {
  std::string all = first + second;
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  if (all.empty()) return "";
  std::string text = all.size() == 1 ? "line " : "lines ";
  for (size_t k = 0; k < all.size(); ++k) {
    if (k > 0) text += k + 1 == all.size() ? " and " : ", ";
    text += all[k];
  }
  return text;
}

[[noreturn]] void refuse(const Protected& kept, const Written& written) {
  std::string lines = linesText(kept.lines, written.lines);
  std::string message = kept.what + " '" + escapedText(kept.name) + "' would be " + written.what;
  if (written.name != kept.name) message += " '" + escapedText(written.name) + "'";
  message += ", which the batch writes over or deletes";
  if (!lines.empty()) message += "; change " + lines + " so that the names differ";
  if (lines.empty()) message += "; move or rename it";  // a name of its own, whatever the lines
  throw Refusal::of(kControlFileName, message);
}

using Identity = std::optional<FileIdentity>;

bool same(const Identity& a, const Identity& b) {
  return a && b && a->device == b->device && a->inode == b->inode;
}

// True when the file system finds the control file under a name in other case.
bool foldsCase(Folder& folder) { return folder.sameFile(kControlFileName, "CONTSUSC.TXT"); }

void checkTexts(const ControlLines& control, bool foldCase) {
  std::vector<Protected> kept = protectedFiles(control);
  // The collection is read, prepared and replaced: it must not be the control file.
  const Protected& collection = kept[0];
  for (size_t k = 1; k < kept.size(); ++k) {
    bool same =
        foldCase ? lower(kept[k].name) == lower(collection.name) : kept[k].name == collection.name;
    if (same) refuse(collection, {kept[k].name, kept[k].what, kept[k].lines});
  }
  // Checked every cycle: the lists are made once for all protected names.
  const std::vector<Written> written = writtenFiles(control);
  for (const Protected& file : kept) {
    for (const Written& other : written) {
      bool same = foldCase ? lower(other.name) == lower(file.name) : other.name == file.name;
      if (same) refuse(file, other);
    }
    std::string number = reportNumberNaming(file.name, control, foldCase);
    if (!number.empty()) refuse(file, {file.name, "the report of number " + number, "35"});
  }
}

// The temporaries of the collection that the batch writes over and removes
// without a look: what stands under their names must be what a stopped run
// of its own left there (marked as a temporary, or for the backup's
// temporary a second name of the collection or the backup), never a file of
// the user's.
void checkTemporariesAreOurs(Folder& folder, const ControlLines& control) {
  const std::string& name = control.collectionName();
  const Written temporaries[] = {
      {collectionVersionFileName(name, 1), "a temporary version of the collection", "1"},
      {collectionVersionFileName(name, 2), "a temporary version of the collection", "1"},
      {temporaryFileName(backupFileName(name)), "the temporary of the collection's backup", "1"},
      {kControlCopyFileName, "the copy of the control file", ""},
      {temporaryFileName(kControlCopyFileName), "the temporary of the control file's copy", ""},
  };
  const Identity collection = folder.identity(control.collectionFileName());
  const Identity backup = folder.identity(backupFileName(name));
  for (const Written& temporary : temporaries) {
    Identity there = folder.identity(temporary.name);
    if (!there || (there->mode & kTemporaryMark) != 0) continue;
    // The backup is made as a second name of the collection, then renamed.
    bool secondName = same(there, collection) || same(there, backup);
    if (temporary.name == temporaries[2].name && secondName) continue;
    refuse({temporary.name, "the file", ""}, temporary);
  }
}

}  // namespace

// A link or a special file in their place must stop the start before
// anything is written, not halfway through it.
std::vector<std::string> batchTemporaryFiles(const ControlLines& control) {
  return {temporaryFileName(kControlFileName),
          kControlCopyFileName,
          temporaryFileName(kControlCopyFileName),
          temporaryFileName(control.resultFileName()),
          collectionVersionFileName(control.collectionName(), 1),
          collectionVersionFileName(control.collectionName(), 2),
          temporaryFileName(backupFileName(control.collectionName()))};
}

void ReservedNames::checkIdentities(Folder& folder, const ControlLines& control, bool everyName) {
  std::vector<Written> written;
  if (everyName) written = writtenFiles(control);
  for (const ReportMark& mark : reportMarks(control)) {
    written.push_back(
        {markedReportName(reportFileName(control.outputName(), control.reportNumber()), mark),
         "the report of number " + control.reportNumber(), "35"});
  }
  if (everyName) {
    for (const std::string& temporary : batchTemporaryFiles(control))
      folder.checkPlainOrMissing(temporary);
    checkTemporariesAreOurs(folder, control);
  }
  std::vector<Protected> kept = protectedFiles(control);
  std::vector<Identity> identities;
  for (const Protected& file : kept) identities.push_back(folder.identity(file.name));
  for (const Written& file : written) {
    if (everyName) folder.checkPlainOrMissing(file.name);
    Identity identity = folder.identity(file.name);
    // A file made anew loses its other names; one changed in place would
    // change the file under them too (a snapshot taken with cp -al).
    if (file.inPlace && identity && identity->links > 1)
      throw FileError::hardLink(file.name, identity->links);
    for (size_t k = 0; k < kept.size(); ++k) {
      if (same(identities[k], identity)) refuse(kept[k], file);
    }
  }
}

void ReservedNames::checkAtStartUp(Folder& folder, const ControlLines& control) {
  foldsCase_ = foldsCase(folder);
  checkTexts(control, foldsCase_);
  checkIdentities(folder, control, true);
}

void ReservedNames::checkCycle(Folder& folder, const ControlLines& control, bool asSaved) {
  if (!asSaved) checkTexts(control, foldsCase_);
  if (foldsCase_) checkIdentities(folder, control, false);
}

}  // namespace sudoku
