#include "dialing/autodial.h"

#include <memory>
#include <string>

#include "data/session.h"
#include "data/text.h"
#include "dialing/comm1.h"
#include "format/compose.h"
#include "platform/serial_ports.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "ui/form.h"

namespace q {

namespace {

constexpr int64_t kDay = 24LL * 60 * 60 * 100;  // hundredths

int64_t hundredths_of_day(const Now& t) {
  return ((int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
}

// Polls the time of day until it is past the start plus one second; midnight inside the
// wait does not stretch it.
void wait_one_second(Clock& clock) {
  const int64_t start = hundredths_of_day(clock.now());
  for (;;) {
    const int64_t elapsed = (hundredths_of_day(clock.now()) - start + kDay) % kDay;
    if (elapsed > 100) return;
    clock.sleep_hundredths(int(101 - elapsed));
  }
}

// The serial module's timer tick (18.2 a second) read off the session's clock, so that a
// fixed clock in tests fixes it too. It keeps counting across midnight.
class ClockTicks : public Ticks {
 public:
  explicit ClockTicks(Clock& clock) : clock_(clock) {}
  uint32_t count() override {
    const int64_t now = hundredths_of_day(clock_.now());
    if (now < last_) days_ += 1;
    last_ = now;
    return uint32_t((days_ * kDay + now) * 182 / 1000);
  }
  void pause() override { clock_.sleep_hundredths(1); }

 private:
  Clock& clock_;
  int64_t last_ = 0, days_ = 0;
};

// Setup values the dialer can work with. Beyond the blank telephone type, the port below 1
// and the speed below 300, a port above 4 or a speed the serial module has no divisor for
// counts too: dialling with them would send the commands to the wrong port, or in a
// character format the modem cannot read.
bool setup_ok(const SetupRec& set) {
  return !blank(set.SET_TONE) && set.SET_PORT >= 1 && set.SET_PORT <= 4 &&
         set.SET_SPEED >= 300 && Comm1::has_speed(set.SET_SPEED);
}

// The modem on the port of the setup, from the first dial until the window closes.
class Dialer {
 public:
  explicit Dialer(Session& s) : s_(s), ticks_(s.clock), port_(s.set.SET_PORT - 1) {}
  ~Dialer() { release(); }
  Dialer(const Dialer&) = delete;
  Dialer& operator=(const Dialer&) = delete;

  // Arms the port (opening it on the first call) and sends the reset and dial strings.
  // Returns what went wrong, for the window's message row, or "" when all went out.
  std::string dial(const std::string& number);
  // Escape to command mode, hang up, disarm and let the port go.
  void hang_up();

 private:
  bool send_line(const std::string& line);
  std::string port_name() const { return "COM" + std::to_string(port_ + 1); }
  void release();

  Session& s_;
  ClockTicks ticks_;
  const int port_;
  std::unique_ptr<Uart> uart_;
  std::string received_ = std::string(30, ' ');  // the modem's replies collect here, unread
  std::unique_ptr<Comm1> comm_;
  bool stalled_ = false;  // the last send found a device that takes no data
};

std::string Dialer::dial(const std::string& number) {
  if (!comm_) {
    std::string error;
    uart_ = s_.serial->open(port_, error);
    if (!uart_) return error;
    comm_ = std::make_unique<Comm1>(*uart_, ticks_);
  }
  comm_->SETCOM(s_.set.SET_SPEED, 0, 1, 8, 1, port_);
  comm_->ARMCOM(port_, received_);
  comm_->CLEARCOM(port_);
  comm_->USECOM(port_);
  if (!send_line("ATE0 V1 X1\r")) return port_name() + ": send timed out";
  wait_one_second(s_.clock);
  // The semicolon keeps the modem in command mode after dialling: a voice call.
  if (!send_line("ATD" + s_.set.SET_TONE.substr(0, 1) + clip(number) + ";\r"))
    return port_name() + ": send timed out";
  return "";
}

bool Dialer::send_line(const std::string& line) {
  comm_->SENDLINE(line, "\r");
  stalled_ = comm_->send_stalled();
  return !stalled_;
}

void Dialer::hang_up() {
  if (!comm_) return;
  // A device that took nothing would only stall again; dropping DTR hangs up as well.
  if (!stalled_) {
    comm_->SENDBLOCK("+++", 3);
    if (!comm_->send_stalled()) {
      wait_one_second(s_.clock);
      comm_->SENDBLOCK("ATH0\r", 5);
    }
  }
  release();
}

// Whenever the window closes with the port armed, the handler goes and DTR drops.
void Dialer::release() {
  if (comm_) comm_->DISARMCOM(port_);
  comm_.reset();
  uart_.reset();
}

}  // namespace

void AUTODIAL(Session& s) {
  const NameRec& n = s.nam;
  const bool setup_error = !setup_ok(s.set);
  Window w(s.scr, centred_top(12), centred_left(37), 12, 37, attr(kWhite, kBlue), Border::Double);
  w.put(2, 9, "Autodial Phone Number");
  w.put(4, 3, "Name:");
  w.put(4, 9, pad(clip(n.NAM_FRST) + " " + n.NAM_LAST, 27));
  w.put(6, 7, "Home:");
  w.put(6, 13, pad(n.NAM_HMPH, 15));
  w.put(7, 7, "Work:");
  w.put(7, 13, pad(work_phone(n, " x"), 21));
  w.put(11, 11, "Press Esc to Exit");
  auto message = [&](const std::string& text) { w.put(9, 6, pad(text, 25)); };
  message(setup_error ? "*Error in SETUP values*" : "Home or Work Phone (H/W)?");

  Dialer dialer(s);
  std::string answer = " ";
  Form f(s, w, "AUTODIAL");
  f.add_stop();
  const int answer_stop = f.add({.row = 9, .col = 32, .width = 1, .value = &answer, .upper = true});
  const int pause = f.add({.waits = true});
  const int last = f.add_stop();
  f.rule = [&](int stop, Key k) -> Step {
    if (stop == 1) {
      if (k.code == K::Esc) return leave();
      return setup_error ? go_to(pause) : next();
    }
    if (stop == answer_stop) {
      s.scr.show_cursor(false);
      if (setup_error) {  // nothing is dialled with setup values the dialer refuses
        s.scr.beep();
        return go_to(pause);
      }
      message("Home or Work Phone (H/W)?");
      // Any answer but W, a blank one too, dials the home number; the extension never goes.
      std::string failure = dialer.dial(answer == "W" ? n.NAM_WKPH : n.NAM_HMPH);
      if (!failure.empty()) message(failure);
      return go_to(pause);
    }
    if (stop == pause) return k.code == K::Esc || k.code == K::Up ? go_to(answer_stop) : next();
    if (stop == last) {
      dialer.hang_up();  // nothing to do when nothing was dialled
      return leave();
    }
    return {};
  };
  f.run();
}

}  // namespace q
