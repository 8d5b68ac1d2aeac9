#!/usr/bin/python3
"""Drives the desktop program as a technician does, on a real X server with a window manager.

Fields are typed with key presses, buttons and check boxes are clicked with the mouse, and every
box the program shows is read and answered about a second after it appeared (by a click on its
button, or by Enter), as a person would. The program's widgets are found through the desktop's
accessibility interface (AT-SPI), the way screen readers find them; the input itself goes through
the X server (xdotool), exactly as a mouse and a keyboard would send it.

The run fails when a box stays open after it was answered, when the program stops answering, when
an operation does not come to an end, or when the boxes of a press are not the ones it should show.

    person_paced.py --program BOOKMOVE --data FOLDER [--keep-screenshots]

FOLDER holds the databases of make_gui_shop. Start it inside its own D-Bus session
(dbus-run-session), which carries the accessibility bus.
"""
import argparse
import os
import re
import subprocess
import sys
import time

import pyatspi

PAUSE = 1.0               # a person reads a box before answering it
BOX_GONE_TIMEOUT = 15.0   # an answered box must be gone by then
QUIET_PERIOD = 3.0        # no box and the pressed button enabled again for this long: the press is over
OPERATION_TIMEOUT = 300.0 # one press, all its boxes included
START_TIMEOUT = 60.0


class Failure(Exception):
    pass


def log(text):
    print(time.strftime("%H:%M:%S"), text, flush=True)


def plain(text):
    """Captions are compared without their blanks ("连 接 源" and "连  接  源" are one button)."""
    return re.sub(r"\s+", "", text or "")


# --- the processes -------------------------------------------------------------------------------

class Desktop:
    """Xvfb, the window manager and the program, each started here and ended here by its id."""

    def __init__(self, work):
        self.work = work
        self.processes = []
        self.display = None

    def start_x(self):
        read_end, write_end = os.pipe()
        self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1366x768x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.time() + START_TIMEOUT
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise Failure("Xvfb did not start (see %s)" % self._log_name("xvfb"))
        self.display = ":" + number.decode().strip()
        os.environ["DISPLAY"] = self.display
        log("X server on display %s" % self.display)

    def start_window_manager(self):
        self._spawn("openbox", ["openbox", "--sm-disable"])
        deadline = time.time() + START_TIMEOUT
        while time.time() < deadline:
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
            if "window id" in out.stdout:
                log("window manager running")
                return
            time.sleep(0.2)
        raise Failure("the window manager did not start (see %s)" % self._log_name("openbox"))

    def start_program(self, program, standin):
        env = dict(os.environ)
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"})
        # In the data folder: the reports and reject logs the program writes stay with the run.
        self.program = self._spawn("bookmove", [program, "--sqlserver-standin", standin], env=env, cwd=self.work)

    def program_alive(self):
        return self.program.poll() is None

    def program_log(self):
        try:
            with open(self._log_name("bookmove"), encoding="utf-8", errors="replace") as f:
                return f.read()[-4000:]
        except OSError:
            return ""

    def stop(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
        for p in reversed(self.processes):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    def _log_name(self, name):
        return os.path.join(self.work, name + ".log")

    def _spawn(self, name, argv, **kwargs):
        out = open(self._log_name(name), "w")
        p = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, **kwargs)
        out.close()
        self.processes.append(p)
        return p


# --- the program's widgets through the accessibility interface ----------------------------------

class Screen:
    def __init__(self, desktop):
        self.desktop = desktop
        self.app = None

    def connect(self):
        deadline = time.time() + START_TIMEOUT
        while time.time() < deadline:
            if not self.desktop.program_alive():
                raise Failure("the program ended at start:\n" + self.desktop.program_log())
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == "bookmove":
                    self.app = app
                    return
            time.sleep(0.3)
        raise Failure("the program did not show itself on the accessibility bus within %ds" % START_TIMEOUT)

    def check_alive(self):
        if not self.desktop.program_alive():
            raise Failure("the program has ended:\n" + self.desktop.program_log())

    def windows(self):
        self.check_alive()
        try:
            self.app.clearCache()
            return [w for w in self.app if w is not None]
        except Exception as e:  # a program that no longer answers
            raise Failure("the program stopped answering: %s" % e)

    def window(self, name, timeout=START_TIMEOUT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            # The one on the screen (the program also keeps hidden windows of the same name).
            shown = [w for w in self.windows() if plain(w.name) == plain(name) and w.getRoleName() != "alert"
                     and w.getState().contains(pyatspi.STATE_SHOWING)]
            if shown:
                return shown[-1]
            time.sleep(0.3)
        raise Failure("no window %r; open: %s" % (name, [w.name for w in self.windows()]))

    def boxes(self):
        return [w for w in self.windows() if w.getRoleName() == "alert"]

    def find(self, root, role, name):
        want = plain(name)
        found = pyatspi.findDescendant(root, lambda a: a is not None and a.getRoleName() == role and plain(a.name) == want)
        if found is None:
            raise Failure("no %s %r in %r" % (role, name, root.name))
        return found

    def enabled(self, acc):
        try:
            acc.clearCache()
            return acc.getState().contains(pyatspi.STATE_ENABLED)
        except Exception as e:
            raise Failure("the program stopped answering: %s" % e)

    def centre(self, acc):
        """The centre of a widget on the screen, once the window manager has placed its window.
        The window's place is taken from the X server (where the window manager put it), the
        widget's place inside the window from the program."""
        window = toplevel(acc)
        last = None
        deadline = time.time() + 10
        while time.time() < deadline:
            acc.clearCache()
            window.clearCache()
            # The widget's place inside its window, as the program has both (where the program
            # believes the window to be does not matter).
            e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            w = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            origin = x_origin(w.x, w.y, w.width, w.height)
            now = (e.x - w.x, e.y - w.y, e.width, e.height, origin)
            if now == last and e.width > 0 and origin is not None:
                return origin[0] + now[0] + e.width // 2, origin[1] + now[1] + e.height // 2
            last = now
            time.sleep(0.3)
        raise Failure("%r does not keep still on the screen (or its window is not on the X server)" % acc.name)

    def dump(self):
        lines = []

        def walk(a, depth):
            if a is None or depth > 12:
                return
            try:
                lines.append("  " * depth + "%s %r%s" % (a.getRoleName(), a.name,
                                                         "" if self.enabled(a) else " (disabled)"))
                for child in a:
                    walk(child, depth + 1)
            except Exception as e:
                lines.append("  " * depth + "(unreadable: %s)" % e)

        try:
            for w in self.windows():
                walk(w, 1)
        except Failure as e:
            lines.append(str(e))
        return "\n".join(lines)


def toplevel(acc):
    while True:
        parent = acc.parent
        if parent is None or parent.getRoleName() == "application":
            return acc
        acc = parent


def x_origin(x, y, width, height):
    """Where the X server has the client area of the program's window of this size: of the windows
    the window manager manages, the one of that size nearest the place the program believes."""
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True, text=True).stdout
    best = None
    for wid in re.findall(r"0x[0-9a-f]+", out):
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
        try:
            v = {k: int(re.search(k + r":\s+(-?\d+)", info).group(1))
                 for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        except AttributeError:
            continue  # gone meanwhile
        if "IsViewable" not in info or (v["Width"], v["Height"]) != (width, height):
            continue
        here = (v["Absolute upper-left X"], v["Absolute upper-left Y"])
        distance = abs(here[0] - x) + abs(here[1] - y)
        if best is None or distance < best[0]:
            best = (distance, here)
    return best[1] if best else None


# --- a person's hands ----------------------------------------------------------------------------

def xdotool(*args):
    r = subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True, timeout=30)
    if r.returncode != 0:
        raise Failure("xdotool %s failed: %s" % (" ".join(map(str, args)), r.stderr.strip()))
    return r.stdout.strip()


class Person:
    def __init__(self, screen):
        self.screen = screen
        self.answers = 0

    def click(self, acc):
        x, y = self.screen.centre(acc)
        xdotool("mousemove", "--sync", x, y)
        time.sleep(0.1)
        xdotool("click", "1")

    def bring_up(self, window_name):
        """Brings a window to the front, as a click on its task-bar entry does."""
        ids = xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(window_name)).split()
        if not ids:
            raise Failure("no visible window %r on the X server" % window_name)
        xdotool("windowactivate", "--sync", ids[-1])
        time.sleep(0.3)

    def type_into(self, window, label, text):
        field = self.screen.find(window, "text", label)
        self.click(field)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "20", text)
        time.sleep(0.3)

    def tick(self, window, caption):
        box = self.screen.find(window, "check box", caption)
        if not box.getState().contains(pyatspi.STATE_CHECKED):
            self.click(box)

    def answer(self, box, yes):
        """Reads the box for a second, then answers it: Yes on a question, OK otherwise; by a
        click on the button, or every other time by Enter on the box."""
        text = box_text(box)
        time.sleep(PAUSE)
        buttons = pyatspi.findAllDescendants(box, lambda a: a is not None and a.getRoleName() == "push button")
        names = [plain(b.name) for b in buttons]
        question = any(n.startswith("是") or n.lower().startswith("yes") for n in names)
        self.answers += 1
        if question:
            wanted = [b for b in buttons if (plain(b.name).startswith("是") or plain(b.name).lower().startswith("yes")) == yes]
            log("  question %r: answered %s" % (text, "yes" if yes else "no"))
            self.click(wanted[0])
        elif self.answers % 2 == 0:
            log("  box %r: Enter" % text)
            label = [c for c in box if c is not None and c.getRoleName() == "label" and plain(c.name)]
            self.click(label[0] if label else box)  # the box has the keyboard, as after a look at it
            xdotool("key", "Return")
        else:
            log("  box %r: OK clicked" % text)
            self.click(buttons[0])
        return text, question


def box_text(box):
    texts = [c.name for c in box if c is not None and c.getRoleName() == "label" and c.name]
    return "\n".join(texts) if texts else box.name


# --- one press and what follows it ---------------------------------------------------------------

def press(screen, person, window, caption, expect=(), yes=True, report=False):
    """Clicks the button and answers every box the press shows, until the button is enabled again
    and no box has been open for a while. `expect`: texts that must come, in this order, among the
    boxes (others may come between them). `report`: a report window must open; it is closed."""
    log("press %r" % caption)
    button = screen.find(window, "push button", caption)
    if not screen.enabled(button):
        raise Failure("%r is disabled before the press" % caption)
    reports_before = len([w for w in screen.windows() if plain(w.name).startswith("核对报告")])
    person.click(button)
    seen = []
    deadline = time.time() + OPERATION_TIMEOUT
    quiet_since = time.time()
    while True:
        if time.time() > deadline:
            raise Failure("%r has not ended after %ds; boxes so far %s" % (caption, OPERATION_TIMEOUT, seen))
        boxes = screen.boxes()
        if boxes:
            box = boxes[-1]
            text, question = person.answer(box, yes)
            seen.append(text)
            gone_by = time.time() + BOX_GONE_TIMEOUT
            while any(same_box(b, box) for b in screen.boxes()):
                if time.time() > gone_by:
                    raise Failure("the box %r stayed open %ds after it was answered" % (text, BOX_GONE_TIMEOUT))
                time.sleep(0.2)
            quiet_since = time.time()
            continue
        if not screen.enabled(button):
            quiet_since = time.time()  # the operation runs: its window's buttons are disabled
        elif time.time() - quiet_since >= QUIET_PERIOD:
            break
        time.sleep(0.2)
    check_order(caption, seen, expect)
    if report:
        reports = [w for w in screen.windows() if plain(w.name).startswith("核对报告")]
        if len(reports) <= reports_before:
            raise Failure("%r opened no report window" % caption)
        close_report(screen, person, reports[-1])
    return seen


def same_box(a, b):
    try:
        return a == b or (a.name == b.name and a.getIndexInParent() == b.getIndexInParent())
    except Exception:
        return False


def check_order(caption, seen, expect):
    at = 0
    for text in seen:
        if at < len(expect) and plain(text) == plain(expect[at]):
            at += 1
    if at < len(expect):
        raise Failure("%r showed %s; missing %r (expected in this order: %s)" % (caption, seen, expect[at], list(expect)))


def close_report(screen, person, report):
    """The report window opens on its verdict; a person reads it and closes the window."""
    labels = pyatspi.findAllDescendants(report, lambda a: a is not None and a.getRoleName() == "label")
    verdicts = [l.name for l in labels if "完整" in (l.name or "")]
    if not verdicts:
        raise Failure("the report window shows no verdict:\n" + screen.dump())
    log("  report window: %r" % verdicts[0].split("\n")[0])
    time.sleep(PAUSE)
    person.click(labels[0])
    xdotool("key", "alt+F4")
    deadline = time.time() + BOX_GONE_TIMEOUT
    while any(w == report for w in screen.windows()):
        if time.time() > deadline:
            raise Failure("the report window did not close on Alt+F4")
        time.sleep(0.2)


# --- the two runs --------------------------------------------------------------------------------

MAIN = "数据转移,维护操作"
CONVERTER = "鹿屿标准版到大客户版一键导入"
TABLES = ["图书资料", "客户资料", "进货进退主表", "进货进退明细"]


def main_window_copy(screen, person, data):
    w = screen.window(MAIN)
    person.bring_up(MAIN)
    person.type_into(w, "源数据库:", os.path.join(data, "shop.fdb"))
    person.type_into(w, "目标数据库:", os.path.join(data, "target.fdb"))
    press(screen, person, w, "连 接 源", ["源数据库ok"])
    press(screen, person, w, "连接目标", ["目标数据库ok"])
    press(screen, person, w, "第一步 清除目标空库原始发布数据", ["操作已成功"])
    press(screen, person, w, "第二步 屏蔽触发器")
    press(screen, person, w, "第三步 执行信息表",
          ["部门资料ok", "仓库资料ok", "统计分类资料ok", "图书资料最大值ok", "单据最大值ok", "系统配置信息ok",
           "操作员资料ok", "操作员明细资料ok", "所有系统表已完成！"])
    for t in TABLES:
        person.tick(w, t)
    press(screen, person, w, "执 行", ["图书资料ok", "客户资料ok", "进退货主表ok", "进退货明细表ok"], report=True)
    person.bring_up(MAIN)
    press(screen, person, w, "第四步 还原触发器")
    press(screen, person, w, "第五步 还原数据库的操作值", ["图书资料修复操作成功!"])


def converter_copy(screen, person, data):
    main = screen.window(MAIN)
    person.bring_up(MAIN)
    press(screen, person, main, "输入密码显示一键导入")
    press(screen, person, main, "标准版一键导入大客户版")
    w = screen.window(CONVERTER)
    person.bring_up(CONVERTER)
    person.type_into(w, "源数据库:", os.path.join(data, "qimbook.fdb"))
    person.type_into(w, "目标数据库:", "rorudazez")
    press(screen, person, w, "连  接  源", ["源数据库ok"])
    press(screen, person, w, "连接目标", ["目标数据库ok"])
    press(screen, person, w, "第一步  屏蔽触发器", ["操作已成功"])
    press(screen, person, w, "第二步 目标数据库初始化", ["目标库初始化完成！"])
    for t in ["图书资料", "客户资料"]:
        person.tick(w, t)
    press(screen, person, w, "执  行", ["图书资料ok", "客户资料ok"], report=True)
    person.bring_up(CONVERTER)
    press(screen, person, w, "第五步  恢复触发器", ["操作已成功"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--data", required=True)
    args = parser.parse_args()
    desktop = Desktop(args.data)
    screen = Screen(desktop)
    person = Person(screen)
    runs = [("main window copy", main_window_copy), ("标准版一键导入大客户版", converter_copy)]
    passed = failed = 0
    try:
        desktop.start_x()
        desktop.start_window_manager()
        desktop.start_program(args.program, os.path.join(args.data, "sqlserver"))
        screen.connect()
        for name, run in runs:
            log("=== %s" % name)
            try:
                run(screen, person, args.data)
                passed += 1
                log("=== %s: passed" % name)
            except Failure as e:
                failed += 1
                log("=== %s: FAILED: %s" % (name, e))
                log("what the program shows now:\n" + screen.dump())
                break  # the program's state is unknown now
    except Failure as e:
        failed += 1
        log("FAILED: %s" % e)
    finally:
        desktop.stop()
    if failed:
        log("the program's own output:\n" + desktop.program_log())
    failed += len(runs) - passed - failed
    print("%d passed, %d failed" % (passed, failed), flush=True)
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
