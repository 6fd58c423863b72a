// The name form "Update Name": adds names one after another, changes or deletes one.
#include "categories/categories.h"
#include "data/dates.h"
#include "data/session.h"
#include "data/text.h"
#include "dialing/autodial.h"
#include "names/names.h"
#include "platform/clock.h"
#include "store/store.h"
#include "platform/screen.h"
#include "ui/confirm.h"
#include "ui/form.h"

namespace q {

namespace {

enum class Stop {
  First = 1, Title, FirstName, LastName, WorkPhone, Extension, HomePhone, Address1, Address2,
  Address3, City, State, Zip, Categories, Salutation, Notes, Store, DeletePrompt
};

void draw_screen(Window& w) {
  const std::string arrows = std::string(glyph::kDown) + glyph::kUp;
  const std::string mark = "<" + std::string(9, '-') + " Book size " + std::string(10, '-') + ">";
  w.put(2, 35, "Update Name");
  w.put(2, 58, "Last Update:");
  w.put(5, 6, "Title (Mr., etc):");
  w.put(5, 39, "First Name(s):");
  w.put(6, 13, "(Note: Leave Title and First Name blank for a business)");
  w.put(8, 4, "Last or Business Name:");
  w.put(10, 4, "Work Phone:");
  w.put(10, 33, "Ext:");
  w.put(10, 49, "Home Phone:");
  w.put(12, 7, "Address:");
  w.put(15, 10, "City:");
  w.put(15, 36, "State/Province:");
  w.put(15, 56, "ZIP/Country:");
  w.put(17, 4, "Categories:");
  w.put(17, 40, "Salutation:");
  w.put(19, 8, "Notes:");
  w.put(21, 15, mark + mark);
  w.hline(22);
  w.put(23, 6, arrows);
  w.put(23, 9, "Select");
  w.put(23, 37, "Shift<Enter>");
  w.put(23, 50, "Update");
  w.put(23, 61, "Shift<Esc>");
  w.put(23, 72, "Quit");
  w.put(24, 6, "F5");
  w.put(24, 9, "Skip");
  w.put(24, 19, "F6");
  w.put(24, 22, "Categories");
  w.put(24, 37, "F7");
  w.put(24, 40, "Show Formats");
  w.put(24, 61, "F10");
  w.put(24, 65, "Dial");
}

// The key fields of a name: what the browse positions on after adds.
struct KeyFields {
  std::string last17, frst5, zip;
};

class NameForm {
 public:
  // A change or delete remembers the record as it is on file when the form opens, to find
  // another program's change when it is stored.
  NameForm(Session& s, Window& w) : s_(s), w_(w), f_(s, w, "UP_NAME"), seen_(s.nam) {
    if (s_.ACTION != 1) s_.names.get(s_.names.pointer(), seen_);
  }

  void run() {
    set_status(s_, "");
    w_.put(2, 3, std::string(15, ' '));
    declare_fields();
    f_.before_wait = [this] {
      w_.put(3, 26, centre(clip(s_.MEM_MESSAGE), 30, OddColumn::Right));
      w_.put(2, 71, mmddyy(s_.nam.NAM_UPDT));
    };
    f_.hotkey = [this](int, Key k) { return hot_key(k); };
    f_.rule = [this](int n, Key k) {
      s_.MEM_MESSAGE = mode_message(s_.ACTION);
      return rule(n, k);
    };
    f_.run();
    finish();
  }

 private:
  void field(int row, int col, int width, std::string& value, const char* help = "",
             bool upper = false, int lines = 1) {
    f_.add({.row = row, .col = col, .width = width, .value = &value, .upper = upper,
            .help = help, .lines = lines});
  }

  void declare_fields() {
    NameRec& n = s_.nam;
    f_.add_stop();
    field(5, 24, 12, n.NAM_TITLE);
    field(5, 54, 20, n.NAM_FRST, "NAM_FRST");
    field(8, 27, 33, n.NAM_LAST, "NAM_LAST");
    field(10, 16, 15, n.NAM_WKPH, "NAM_PH");
    field(10, 38, 4, n.NAM_EXT, "NAM_PH");
    field(10, 61, 15, n.NAM_HMPH, "NAM_PH");
    field(12, 16, 33, n.NAM_ADDR1, "NAM_ADDR");
    field(13, 16, 33, n.NAM_ADDR2, "NAM_ADDR");
    field(14, 16, 33, n.NAM_ADDR3, "NAM_ADDR");
    field(15, 16, 18, n.NAM_CITY, "NAM_CITY");
    field(15, 52, 2, n.NAM_ST, "NAM_ST", true);
    field(15, 69, 10, n.NAM_ZIP, "NAM_ZIP", true);
    field(17, 16, 8, n.NAM_CATS, "NAM_CATS", true);
    field(17, 52, 20, n.NAM_SALN, "NAM_SALN");
    field(19, 15, 64, n.NAM_CMTS, "NAM_CMTS", false, 2);
    f_.add_stop();
    f_.add({.waits = true});
  }

  Hot hot_key(Key k) {
    switch (k.code) {
      case K::F5: return Hot::Complete;  // the field rules decide where it skips to
      case K::F6: SHOW_CAT(s_); return Hot::Handled;
      case K::F7: ADDR_FMT(s_); return Hot::Handled;
      case K::F10: AUTODIAL(s_); return Hot::Handled;
      default: return Hot::Ignored;
    }
  }

  Step refuse(const char* message) {
    s_.scr.beep();
    s_.MEM_MESSAGE = message;
    return stay();
  }

  Step rule(int n, Key k) {
    const bool f5 = k.code == K::F5;
    switch (Stop(n)) {
      case Stop::First:
        if (k.code == K::Esc) return leave();
        return s_.ACTION == 3 ? go_to(Stop::DeletePrompt) : next();
      case Stop::Title: return f5 ? go_to(Stop::LastName) : next();
      case Stop::LastName:
        if (blank(s_.nam.NAM_LAST)) return refuse("NAME required");
        if (s_.nam.NAM_LAST[0] == ' ') return refuse("No spaces in front of NAME");
        return f5 ? go_to(Stop::Address1) : next();
      case Stop::Address1: return f5 ? go_to(Stop::City) : next();
      case Stop::City: return f5 ? go_to(Stop::Categories) : next();
      case Stop::Categories:
        if (!CAT_EDIT(s_, s_.nam.NAM_CATS)) return stay();  // beeps and sets the message itself
        return f5 ? go_to(Stop::Notes) : next();
      case Stop::Store: return store();
      case Stop::DeletePrompt:
        if (k.code == K::Enter || k.code == K::ShiftEnter) return go_to(Stop::Store);
        if (k.code == K::Esc) return leave();
        s_.scr.beep();
        return stay();
      default: return next();
    }
  }

  Step store() {
    NameRec& n = s_.nam;
    const Now now = s_.clock.now();
    n.NAM_UPDT = day_number(now.year, now.month, now.day);
    const Saved saved = s_.ACTION == 1   ? (s_.names.add(n) ? Saved::Done : Saved::Failed)
                        : s_.ACTION == 2 ? s_.names.put(n, seen_)
                                         : s_.names.del(seen_);
    if (saved == Saved::Changed || saved == Saved::Deleted) return clash(saved);
    if (saved == Saved::Failed) {
      fatal_error(s_, s_.names.error());
      // Nothing was stored: an add or a change keeps what was typed on the form to store
      // again (another program's long write may be over by then) or leave; a delete returns
      // as not done.
      return s_.ACTION == 3 ? leave() : go_to(Stop::Title);
    }
    if (s_.ACTION != 1) {
      s_.ACTION = 0;
      return leave();
    }
    return added();
  }

  // Another program changed or deleted the record since the form opened. A delete of a name
  // gone already is done; of a name changed, it shows theirs and asks again. A change asks:
  // their record on the form, this one stored over theirs (or as a new name when theirs is
  // gone), or back to the form.
  Step clash(Saved what) {
    const bool deleted = what == Saved::Deleted;
    if (s_.ACTION == 3) {
      if (deleted) {
        s_.ACTION = 0;
        return leave();
      }
      show_theirs();
      s_.MEM_MESSAGE = "Changed by someone else";
      return go_to(Stop::DeletePrompt);
    }
    switch (ask_clash(s_, deleted)) {
      case Clash::Theirs:
        show_theirs();
        return go_to(Stop::Title);
      case Clash::Yours:
        if (deleted) return store_as_new();
        if (NameRec theirs; s_.names.get(s_.names.pointer(), theirs)) seen_ = theirs;
        return store();
      case Clash::Edit:
        break;
    }
    return go_to(Stop::Title);
  }

  // Their record on the form, remembered as the one a save now goes over.
  void show_theirs() {
    if (NameRec theirs; s_.names.get(s_.names.pointer(), theirs)) s_.nam = seen_ = theirs;
    f_.show();
  }

  // Yours, its record gone, as a new name; the form then closes as after a change.
  Step store_as_new() {
    if (!s_.names.add(s_.nam)) {
      fatal_error(s_, s_.names.error());
      return leave();
    }
    s_.ACTION = 0;
    return leave();
  }

  Step added() {
    NameRec& n = s_.nam;
    last_added_ = {n.NAM_LAST17(), n.NAM_FRST5(), n.NAM_ZIP};
    start_next_name();
    ++added_;
    w_.put(2, 3, pad("# Added: " + std::to_string(added_), 15));
    f_.show();
    return go_to(Stop::Title);
  }

  // The next name starts blank, or with the previous name's address when setup asks for it.
  void start_next_name() {
    NameRec& n = s_.nam;
    if (s_.set.SET_PRIOR == "Y") {
      const NameRec blank_rec;
      n.NAM_TITLE = blank_rec.NAM_TITLE;
      n.NAM_FRST = blank_rec.NAM_FRST;
      n.NAM_LAST = blank_rec.NAM_LAST;
      n.NAM_WKPH = blank_rec.NAM_WKPH;
      n.NAM_EXT = blank_rec.NAM_EXT;
      n.NAM_UPDT = 0;
    } else {
      n.clear();
    }
  }

  // After adds the caller finds the last name added by its key fields.
  void finish() {
    if (added_ == 0) return;
    s_.ACTION = 0;
    s_.nam.NAM_LAST.replace(0, 17, last_added_.last17);
    s_.nam.NAM_FRST.replace(0, 5, last_added_.frst5);
    s_.nam.NAM_ZIP = last_added_.zip;
  }

  Session& s_;
  Window& w_;
  Form f_;
  int added_ = 0;
  KeyFields last_added_;
  NameRec seen_;
};

}  // namespace

void UPDT_NME(Session& s) {
  Window w(s.scr, 1, 1, kScreenRows, kScreenCols, attr(kWhite, kBlue), Border::Double);
  draw_screen(w);
  NameForm(s, w).run();
}

}  // namespace q
