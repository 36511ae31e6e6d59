// The table's current view: the cursor over it, bookmarks, the filter, and the change
// notification that views listen to.

#include "support/mem_table.h"

#include <algorithm>
#include <bit>

#include "support/filter_expression.h"
#include "support/mem_table_column.h"

namespace qm {

// ---- view and cursor ----

std::vector<FilterColumn> MemTable::filterColumns() const {
  // The entries point into the column vectors and go stale when one of those reallocates, so the
  // list is built for each use and not stored.
  std::vector<FilterColumn> cols;
  cols.reserve(columns_.size());
  for (const auto& c : columns_) {
    FilterColumn f;
    f.type = c->type;
    f.ints = c->ints.data();
    f.floats = c->floats.data();
    f.bits = c->bools.data();
    f.texts = c->texts.data();
    f.arena = c->arena.data();
    cols.push_back(f);
  }
  return cols;
}

// A program that matches everything counts as no filter, which spares evaluating it.
bool MemTable::filterActive() const { return filtered_ && filterProgram_ && !filterProgram_->matchesAll(); }

bool MemTable::rowPasses(RowId row) const {
  if (testBit(deleted_, row)) return false;
  if (!filterActive()) return true;
  // Builds the column list for a single row; rebuildView builds it once for the whole table.
  return filterProgram_->matches(filterColumns(), row);
}

void MemTable::rebuildView() const {
  viewDirty_ = false;
  int oldPosition = position_;
  view_.clear();
  std::vector<std::uint64_t> pass;
  // Rounded up to whole words: 130 rows need 3.
  size_t words = (static_cast<size_t>(rowCount_) + 63) / 64;
  if (filterActive()) {
    pass.assign(words, 0);
    auto cols = filterColumns();
    // A multiple of 64, so each chunk starts on a word boundary of pass: the second begins at row
    // 4096, which is word 64.
    constexpr std::uint32_t kChunk = 4096;
    for (std::uint32_t first = 0; first < rowCount_; first += kChunk) {
      std::uint32_t count = std::min<std::uint32_t>(kChunk, rowCount_ - first);
      filterProgram_->evaluate(cols, first, count, pass.data() + first / 64);
    }
    // The filter is evaluated over deleted rows as well, so their bits are removed afterwards.
    for (size_t w = 0; w < words; ++w) pass[w] &= ~deleted_[w];
  } else {
    pass.assign(words, ~std::uint64_t{0});
    for (size_t w = 0; w < words; ++w) pass[w] &= ~deleted_[w];
    // The fill set the bits past the last row too. With 70 rows only the low 6 bits of the second
    // word may stay, or the view would list rows that do not exist.
    if (rowCount_ % 64) pass[words - 1] &= (std::uint64_t{1} << (rowCount_ % 64)) - 1;
  }
  if (order_.empty()) {
    view_.reserve(liveCount_);
    for (size_t w = 0; w < words; ++w) {
      std::uint64_t bits = pass[w];
      while (bits) {
        view_.push_back(static_cast<RowId>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
        // Clears the lowest set bit, the one just taken: the word 0b1010 yields bits 1 and 3. Rows
        // therefore come out in ascending id order.
        bits &= bits - 1;
      }
    }
  } else {
    ensureSorted();
    view_.reserve(filterActive() ? sorted_.size() / 4 : sorted_.size());
    for (RowId r : sorted_)
      if (testBit(pass, r)) view_.push_back(r);
  }
  // An empty view goes with position -1 and kNoRow.
  if (view_.empty()) {
    position_ = -1;
    current_ = kNoRow;
    return;
  }
  // The cursor follows its row, not its position, so sorting or filtering keeps the same record
  // current while it is still in the view.
  if (current_ != kNoRow) {
    auto it = std::find(view_.begin(), view_.end(), current_);
    if (it != view_.end()) {
      position_ = static_cast<int>(it - view_.begin());
      return;
    }
  }
  // The row has left the view, so the cursor stays near its old place: position 5 in a view of 4
  // rows becomes 3, and -1 becomes 0.
  position_ = std::clamp(oldPosition, 0, static_cast<int>(view_.size()) - 1);
  current_ = view_[static_cast<size_t>(position_)];
}

// Has to run before view_, position_ or current_ is read. Changes only mark the view dirty, so
// several of them can share one rebuild.
void MemTable::ensureView() const {
  insertsSinceRead_ = 0;
  if (viewDirty_) rebuildView();
}

// The position must be negative or lie within an up-to-date view. Setting bof_ and eof_ is left to
// the callers.
void MemTable::setCursor(int position) {
  position_ = position;
  current_ = position < 0 ? kNoRow : view_[static_cast<size_t>(position)];
  notify(ChangeKind::Scrolled, position);
}

void MemTable::first() {
  requireActive();
  autoPost();
  ensureView();
  setCursor(view_.empty() ? -1 : 0);
  bof_ = true;
  eof_ = view_.empty();
}

void MemTable::last() {
  requireActive();
  autoPost();
  ensureView();
  // An empty view gives -1 here, which setCursor turns into no row.
  setCursor(static_cast<int>(view_.size()) - 1);
  eof_ = true;
  bof_ = view_.empty();
}

void MemTable::next() {
  requireActive();
  autoPost();
  ensureView();
  // On the last row the cursor stays put and only eof_ is raised, so a loop testing it has already
  // visited that row.
  if (position_ + 1 < static_cast<int>(view_.size())) {
    setCursor(position_ + 1);
    bof_ = eof_ = false;
  } else {
    eof_ = true;
  }
}

void MemTable::prior() {
  requireActive();
  autoPost();
  ensureView();
  if (position_ > 0) {
    setCursor(position_ - 1);
    bof_ = eof_ = false;
  } else {
    bof_ = true;
  }
}

int MemTable::recordCount() const {
  if (!active()) return 0;
  ensureView();
  return static_cast<int>(view_.size());
}

// Does not depend on the filter, unlike recordCount.
int MemTable::totalRowCount() const { return static_cast<int>(liveCount_); }

int MemTable::recNo() const {
  if (!active()) return 0;
  ensureView();
  // Counted from 1, so a position of -1 gives 0.
  return position_ + 1;
}

void MemTable::setRecNo(int recNo) {
  requireActive();
  autoPost();
  ensureView();
  if (view_.empty()) return;
  // Out-of-range numbers are pulled in: 0 goes to the first record, and one past the end to the
  // last.
  setCursor(std::clamp(recNo, 1, static_cast<int>(view_.size())) - 1);
  bof_ = eof_ = false;
}

RowId MemTable::currentRow() const {
  ensureView();
  return current_;
}

RowId MemTable::rowAt(int position) const {
  ensureView();
  if (position < 0 || position >= static_cast<int>(view_.size())) return kNoRow;
  return view_[static_cast<size_t>(position)];
}

// ---- bookmarks ----

Bookmark MemTable::getBookmark() const {
  ensureView();
  if (current_ == kNoRow) return {};
  return {current_, generation_};
}

bool MemTable::bookmarkValid(const Bookmark& b) const {
  // The range test must precede testBit, which does not check its index.
  return b.isValid() && b.generation == generation_ && b.row < rowCount_ && !testBit(deleted_, b.row);
}

bool MemTable::gotoBookmark(const Bookmark& b) {
  if (!active() || !bookmarkValid(b)) return false;
  autoPost();
  ensureView();
  auto it = std::find(view_.begin(), view_.end(), b.row);
  // The row may be live yet hidden by the filter; the cursor then stays where it is.
  if (it == view_.end()) return false;
  setCursor(static_cast<int>(it - view_.begin()));
  bof_ = eof_ = false;
  return true;
}

// ---- filter ----

void MemTable::setFilter(std::string_view text) {
  // Compiled before any member changes, so text that fails to compile leaves the previous filter
  // in force.
  auto program = FilterExpression::compile(text, defs_, filterCaseInsensitive_);
  filterText_.assign(text);
  filterProgram_ = std::move(program);
  if (filtered_) refilter();
}

void MemTable::setFiltered(bool on) {
  if (on == filtered_) return;
  filtered_ = on;
  refilter();
}

void MemTable::setFilterCaseInsensitive(bool on) {
  if (on == filterCaseInsensitive_) return;
  // The flag is set only after this succeeds, so it stays in step with the compiled program.
  if (filterProgram_) filterProgram_ = FilterExpression::compile(filterText_, defs_, on);
  filterCaseInsensitive_ = on;
  if (filtered_) refilter();
}

std::string MemTable::checkFilter(std::string_view text) const {
  try {
    FilterExpression::compile(text, defs_, filterCaseInsensitive_);
    return {};
  } catch (const FilterError& e) {
    return e.what();
  }
}

void MemTable::refilter() {
  if (!active()) return;
  autoPost();
  viewDirty_ = true;
  ensureView();
  // Overrides the row that rebuildView tried to keep: a changed filter starts at the first record.
  position_ = view_.empty() ? -1 : 0;
  current_ = view_.empty() ? kNoRow : view_.front();
  bof_ = true;
  eof_ = view_.empty();
  notify(ChangeKind::Reset, -1);
}

// ---- notification ----

int MemTable::addListener(Listener listener) {
  int id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void MemTable::removeListener(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const auto& l) { return l.first == id; }),
                   listeners_.end());
}

void MemTable::disableControls() { ++disableCount_; }

void MemTable::enableControls() {
  if (disableCount_ == 0) return;
  // Calls nest, and only the one that brings the count to zero delivers the held notice.
  if (--disableCount_ > 0 || !pendingNotify_) return;
  // Both flags are reset before notifying, so a listener that disables the controls again starts
  // with a clean record.
  pendingNotify_ = false;
  bool onlyMoved = pendingOnlyScrolled_;
  pendingOnlyScrolled_ = false;
  if (onlyMoved)
    notify(ChangeKind::Scrolled, recNo() - 1);
  else
    notify(ChangeKind::Reset, -1);
}

void MemTable::notify(ChangeKind kind, int position, int from) {
  if (disableCount_ > 0) {
    // Held back: a cursor move alone is told as one move, anything else as a reset.
    pendingOnlyScrolled_ = (pendingNotify_ ? pendingOnlyScrolled_ : true) && kind == ChangeKind::Scrolled;
    pendingNotify_ = true;
    return;
  }
  TableChange change{kind, position, from};
  // By index: a listener may add another while it is told.
  for (size_t i = 0; i < listeners_.size(); ++i) {
    // Copied because the listener may add or remove entries while it runs, which can move or
    // destroy the stored one.
    Listener listener = listeners_[i].second;
    listener(change);
  }
}

}  // namespace qm
