#!/usr/bin/python3
"""The browser edition in headless Chromium, against the native programs.

    page_test.py PAGE_DIR NATIVE_BIN_DIR SAMPLE_MODEL

Opens PAGE_DIR/index.html from file:// and from a static server on
127.0.0.1, drops the sample model and generated track and bad files on it,
runs a table of cases for every program through the command line and through
the program's form, and compares the exit status, standard output, standard
error and every created or changed file (downloaded from the page) with the
native program run on the same files. Then checks the views, the zoskin box,
undo, bad input, the keyboard, a 360 px wide window and the start time.

Ends with status 77 (a skip for CTest) and a line saying why when Chromium,
its driver, Selenium or Emscripten is missing.
"""
import base64
import functools
import http.server
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback

SKIP = 77


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


for tool, package in [("chromium", "chromium"), ("chromedriver", "chromium-driver"), ("emcc", "emscripten")]:
    if not shutil.which(tool):
        skip(f"{tool} is not installed (Debian package {package})")
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    skip("Selenium for /usr/bin/python3 is not installed (Debian package python3-selenium)")

PAGE_DIR, NATIVE_DIR, SAMPLE = (os.path.abspath(path) for path in sys.argv[1:4])
if not os.path.isfile(os.path.join(PAGE_DIR, "index.html")):
    print(f"FAILED: no page in {PAGE_DIR}: build it first with `cmake --workflow --preset web`")
    sys.exit(1)

failures = []
runs_compared = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}")
    return condition


# ---- Inputs -------------------------------------------------------------

def placement(name, position, row3):
    rotation = (1, 0, 0, 0, 1, 0) + tuple(row3)
    return name.encode().ljust(24, b"\0") + struct.pack("<3f9f", *position, *rotation)


def make_inputs(folder):
    """The small files every case sees, and the bad ones; returns their names."""
    shutil.copy(SAMPLE, os.path.join(folder, "box.prm"))
    shutil.copy(SAMPLE, os.path.join(folder, "my böx.prm"))
    subprocess.run([os.path.join(NATIVE_DIR, "zoexpand"), "box.prm"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    records = [placement("tree", (1, 2, 3), (0, 0, 1)),
               placement("StartPos", (0.5, 1e6, -7.25), (-3, 0, -4)),
               placement("a_very_long_name", (-1, 0.1, 2), (0, 1, 0)),
               placement("startpos", (0, 0, 0), (0, 0.01, 0))]
    with open(os.path.join(folder, "track.fin"), "wb") as out:
        out.write(struct.pack("<I", len(records)) + b"".join(records))
    rng = random.Random(14)
    with open(os.path.join(folder, "nodes.pan"), "wb") as out:
        out.write(struct.pack("<H", 3) + bytes(10))
        for i in range(3):
            out.write(struct.pack("<3f", i, i * 2.5, -i) + rng.randbytes(36))
    with open(os.path.join(folder, "nodes.fan"), "wb") as out:
        out.write(struct.pack("<H", 2) + bytes(10))
        for i in range(2):
            out.write(rng.randbytes(40) + struct.pack("<3f", i, 1, 2) + rng.randbytes(4)
                      + struct.pack("<3f", 3, i, 5) + rng.randbytes(8))
    with open(os.path.join(folder, "random.prm"), "wb") as out:
        out.write(rng.randbytes(3000))
    open(os.path.join(folder, "empty.prm"), "wb").close()
    open(os.path.join(folder, "empty.fin"), "wb").close()
    # The image of sheet A (sheet B's is missing), and glTF models.
    with open(os.path.join(folder, "boxa.bmp"), "wb") as out:
        out.write(bmp_bytes(8, 8))
    if os.path.exists(os.path.join(NATIVE_DIR, "zoexport")):
        subprocess.run([os.path.join(NATIVE_DIR, "zoexport"), "box.prm", "model.glb"], cwd=folder,
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(folder, "random.glb"), "wb") as out:
            out.write(rng.randbytes(500))
    if os.path.exists(os.path.join(NATIVE_DIR, "zoscene")):
        subprocess.run([os.path.join(NATIVE_DIR, "zoscene"), "track.fin", "scene.glb"], cwd=folder,
                       check=True, stdout=subprocess.DEVNULL)
    return sorted(os.listdir(folder))


def bmp_bytes(width, height):
    """A 24-bit BMP of colour bands."""
    row = b"".join(bytes(((x * 40) % 256, (x * 90 + 60) % 256, 200)) for x in range(width))
    row += bytes(-len(row) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


# ---- The table of cases: every program, successes, refusals, bad files ----

CASES = [
    ["zoexpand", "box.prm"],
    ["zoexpand", "box.prm", "copy.i-p"],
    ["zoexpand", "box.i-p"],
    ["zoexpand", "random.prm"],
    ["zoexpand"],
    ["zocompact", "box.i-p"],
    ["zocompact", "box.i-p", "small.prm"],
    ["zocompact", "box.prm"],
    ["zocount", "box.prm"],
    ["zocount", "box.i-p"],
    ["zocount", "empty.prm"],
    ["zocount", "random.prm"],
    ["zocount", "missing.prm"],
    ["zocount", "box.prm", "box.i-p"],
    ["zocount", "my böx.prm"],
    ["zofade", "my böx.prm", "7"],
    ["zoskin", "box.prm", "a:*:*=b:*:*"],
    ["zoskin", "box.i-p", "c:0,0:128x128=c:128,128:128x128", "a:*:*=e:*:*rot"],
    ["zoskin", "box.prm", "a:0,0:300x20=b:*:*"],
    ["zoskin", "box.prm", "nonsense"],
    ["zoskin", "track.fin", "a:*:*=b:*:*"],
    ["zoskin", "box.prm"],
    ["zopatch", "box.prm", "0", "3"],
    ["zopatch", "box.i-p", "5", "2"],
    ["zopatch", "box.prm", "x", "1"],
    ["zopatch", "box.prm"],
    ["zotint", "box.prm", "y", "200", "100", "50"],
    ["zotint", "box.i-p", "n", "1", "2", "3"],
    ["zotint", "box.prm", "maybe", "1", "2", "3"],
    ["zofade", "box.prm", "128"],
    ["zofade", "box.i-p", "abc"],
    ["zofade", "empty.prm", "5"],
    ["zoground", "box.i-p", "5"],
    ["zoground", "box.prm", "5"],
    ["zoshow", "box.prm"],
    ["zoshow", "random.prm"],
    ["zostart", "track.fin"],
    ["zostart", "empty.fin"],
    ["zostart", "box.prm"],
    ["zostart", "missing.fin"],
    ["zoshift", "track.fin", "1", "2", "3"],
    ["zoshift", "nodes.pan", "0.5", "-1", "2e3"],
    ["zoshift", "nodes.fan", "1", "1", "1"],
    ["zoshift", "track.fin", "nan", "0", "0"],
    ["zoshift", "box.prm", "1", "2", "3"],
    ["zoshift", "track.fin", "1", "2"],
    ["zomotto"],
    ["zolayout", "box.prm", "layout.svg"],
    ["zolayout", "box.i-p", "layout.svg", "a:*:*=b:*:*", "--sheet-images", "box%c.bmp"],
    ["zolayout", "box.prm", "layout.svg", "z:*:*=b:*:*"],
    ["zolayout", "box.prm", "layout.png"],
    ["zolayout", "random.prm", "layout.svg"],
    ["zolayout", "box.prm"],
    ["zoexport", "box.prm", "box.glb"],
    ["zoexport", "box.i-p", "box.gltf", "box%c.bmp"],
    ["zoexport", "random.prm", "random.glb"],
    ["zoexport", "box.prm", "box.obj"],
    ["zoimport", "model.glb", "back.prm"],
    ["zoimport", "model.glb", "back.i-p"],
    ["zoimport", "random.glb", "back.prm"],
    ["zoimport", "box.prm", "back.prm"],
    ["zoscene", "track.fin", "track.glb"],
    ["zoscene", "track.fin", "track.gltf", "--pos-nodes", "nodes.pan", "--ai-nodes", "nodes.fan"],
    ["zoscene", "track.fin", "map.svg", "--pos-nodes", "nodes.pan", "--ai-nodes", "nodes.fan"],
    ["zoscene", "box.prm", "track.glb"],
    ["zoscene", "empty.fin", "track.glb"],
    ["zoplace", "scene.glb", "track.fin"],
    ["zoplace", "scene.glb", "new.fin"],
    ["zoplace", "model.glb", "track.fin"],
    ["zoplace", "random.glb", "track.fin"],
    ["zocheck", "box.prm", "box.i-p", "--sheet-images", "box%c.bmp"],
    ["zocheck", "random.prm", "empty.fin", "nodes.pan", "nodes.fan"],
    ["zocheck", "--track", "track.fin"],
    ["zocheck", "--json", "box.prm"],
    ["zocheck"],
]
# The rows of programs that this build has (the page lists its programs).
PROGRAMS_OF_ROWS = sorted({row[0] for row in CASES})


def run_native(folder, inputs, command):
    """Runs `command` in a copy of `inputs`; the result and the files it changed."""
    work = tempfile.mkdtemp(dir=folder)
    for name in inputs:
        shutil.copy(os.path.join(folder, "inputs", name), work)
    before = {name: open(os.path.join(work, name), "rb").read() for name in os.listdir(work)}
    done = subprocess.run([os.path.join(NATIVE_DIR, command[0])] + command[1:], cwd=work,
                          capture_output=True)
    changed = {}
    for name in os.listdir(work):
        data = open(os.path.join(work, name), "rb").read()
        if before.get(name) != data:
            changed[name] = data
    shutil.rmtree(work)
    return done.returncode, done.stdout, done.stderr, changed


# ---- The browser ----------------------------------------------------------

def start_browser(download_dir):
    options = Options()
    options.binary_location = shutil.which("chromium")
    for argument in ["--headless=new", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--use-gl=angle", "--use-angle=swiftshader",
                     "--enable-unsafe-swiftshader", "--window-size=1200,1000",
                     "--user-data-dir=" + tempfile.mkdtemp(prefix="zoweb-profile-")]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {"download.default_directory": download_dir,
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    driver.set_script_timeout(120)
    return driver


def wait(driver, condition, what, timeout=60):
    try:
        return WebDriverWait(driver, timeout, poll_frequency=0.02).until(lambda d: condition(d))
    except Exception:
        raise AssertionError(f"timed out waiting for {what}")


def open_page(driver, url):
    driver.get(url)
    wait(driver, lambda d: d.execute_script("return document.body.dataset.ready === 'true'"),
         "the page to be ready")


def drop_files(driver, paths):
    """Drops files on the page as a drag from the desktop would."""
    driver.execute_script("""
        const input = document.createElement('input');
        input.type = 'file'; input.multiple = true; input.id = 'test-drop-source';
        input.style.position = 'absolute'; input.style.left = '-1000px';
        document.body.append(input);""")
    source = driver.find_element(By.ID, "test-drop-source")
    source.send_keys("\n".join(paths))
    driver.execute_script("""
        const input = document.getElementById('test-drop-source');
        const transfer = new DataTransfer();
        for (const file of input.files) transfer.items.add(file);
        input.remove();
        document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));""")
    names = [os.path.basename(path) for path in paths]
    wait(driver, lambda d: all(d.execute_script(
        "return !!document.querySelector(`#files li[data-name=\"${arguments[0]}\"]`)", name)
        for name in names), "the dropped files to be listed")


def runs(driver):
    return int(driver.execute_script("return Number(document.body.dataset.runs ?? 0)"))


def last_run(driver):
    result = driver.execute_script("""
        const run = window.zotoolsPage.state.lastRun;
        const b64 = (bytes) => { let s = ''; for (const b of bytes) s += String.fromCharCode(b); return btoa(s); };
        return {status: run.status, stopped: run.stopped, stdout: b64(run.stdout), stderr: b64(run.stderr),
                changed: [...run.changed.keys()],
                shownStdout: document.getElementById('stdout').textContent,
                shownStderr: document.getElementById('stderr').textContent,
                shownStatus: document.getElementById('status').textContent};""")
    result["stdout"] = base64.b64decode(result["stdout"])
    result["stderr"] = base64.b64decode(result["stderr"])
    return result


def run_command_line(driver, command):
    count = runs(driver)
    box = driver.find_element(By.ID, "command")
    box.clear()
    box.send_keys(" ".join(shell_quote(word) for word in command) + Keys.ENTER)
    wait(driver, lambda d: runs(d) > count, f"the run of {command}")


def shell_quote(word):
    import shlex
    return shlex.quote(word)


def form_values(forms, command, open_names):
    """The form's field values that give `command`'s arguments, or None when
    the form cannot give exactly those (too many, or a missing argument)."""
    fields = forms[command[0]]["fields"]
    args = command[1:]
    values, at = [], 0
    for field in fields:
        if field.get("words"):
            if any(not word or " " in word for word in args[at:]):
                return None
            values.append(" ".join(args[at:]))
            at = len(args)
        elif field.get("option"):
            if at + 1 < len(args) and args[at] == field["option"]:
                values.append(args[at + 1])
                at += 2
            else:
                values.append("")
        elif at < len(args):
            value = args[at]
            if field.get("kinds") and value not in open_names:
                return None
            if field.get("choices") and value not in field["choices"]:
                return None
            if field.get("optional") and value == "":
                return None
            values.append(value)
            at += 1
        elif field.get("optional"):
            values.append("")
        else:
            return None
    return values if at == len(args) else None


def run_form(driver, command, values):
    count = runs(driver)
    Select(driver.find_element(By.ID, "program")).select_by_value(command[0])
    wait(driver, lambda d: len(d.find_elements(By.CSS_SELECTOR, "#fields [name]")) == len(values),
         "the form's fields")
    for index, value in enumerate(values):
        field = driver.find_element(By.CSS_SELECTOR, f"#fields [name=field{index}]")
        if field.tag_name == "select":
            Select(field).select_by_value(value)
        else:
            field.clear()
            field.send_keys(value)
    driver.find_element(By.CSS_SELECTOR, "#form button[type=submit]").click()
    wait(driver, lambda d: runs(d) > count, f"the form's run of {command}")


def download(driver, name, folder):
    """Downloads an open file with its button in the list; returns its bytes."""
    os.makedirs(folder, exist_ok=True)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
    driver.execute_script(
        "document.querySelector(`#files li[data-name=\"${arguments[0]}\"] button`).click()", name)
    path = os.path.join(folder, name)
    deadline = time.time() + 30
    while time.time() < deadline:
        if os.path.exists(path) and not any(f.endswith(".crdownload") for f in os.listdir(folder)):
            data = open(path, "rb").read()
            os.remove(path)
            return data
        time.sleep(0.02)
    raise AssertionError(f"{name} was not downloaded")


def compare_run(driver, label, native, folder):
    status, stdout, stderr, changed = native
    page = last_run(driver)
    if command_is_motto(label):
        # A slogan chosen at random: the same closing line, and one of the slogans.
        check(page["stdout"].split(b"\n")[-3:] == stdout.split(b"\n")[-3:],
              f"{label}: closing line {page['stdout']!r} against {stdout!r}")
    else:
        check(page["stdout"] == stdout, f"{label}: stdout {page['stdout']!r} against {stdout!r}")
        check(page["shownStdout"] == stdout.decode("utf-8", "replace"), f"{label}: stdout as shown")
    check(page["stderr"] == stderr, f"{label}: stderr {page['stderr']!r} against {stderr!r}")
    check(page["shownStderr"] == stderr.decode("utf-8", "replace"), f"{label}: stderr as shown")
    check(page["stopped"] is None and page["status"] == status,
          f"{label}: status {page['status']} ({page['stopped']}) against {status}")
    check(page["shownStatus"] == str(status), f"{label}: status as shown {page['shownStatus']!r}")
    check(sorted(page["changed"]) == sorted(changed),
          f"{label}: changed files {sorted(page['changed'])} against {sorted(changed)}")
    for name, data in changed.items():
        if name in page["changed"]:
            got = download(driver, name, os.path.join(folder, "downloads"))
            check(got == data, f"{label}: downloaded {name} differs from the native program's")


def command_is_motto(label):
    return label.split(": ", 1)[-1].startswith("zomotto")


def run_table(driver, url, folder, inputs):
    forms = None
    open_page(driver, url)
    programs = driver.execute_script("return window.zotoolsPage.programs")
    missing = [program for program in PROGRAMS_OF_ROWS if program not in programs]
    if missing:
        print(f"the page has no {', '.join(missing)}: their rows are left out")
    for command in [row for row in CASES if row[0] in programs]:
        native = run_native(folder, inputs, command)
        for mode in ("command line", "form"):
            open_page(driver, url)
            forms = forms or driver.execute_script("return window.zotoolsPage.forms")
            values = form_values(forms, command, inputs) if mode == "form" else None
            if mode == "form" and values is None:
                continue
            drop_files(driver, [os.path.join(folder, "inputs", name) for name in inputs])
            label = f"{url.split(':')[0]} {mode}: {' '.join(command)}"
            try:
                if mode == "form":
                    run_form(driver, command, values)
                else:
                    run_command_line(driver, command)
                compare_run(driver, label, native, folder)
                runs_compared.append(label)
            except AssertionError as error:
                check(False, f"{label}: {error}")


# ---- Views, the zoskin box, undo, bad input, keyboard, width, start time ----

def distinct_colours(driver, png_base64):
    """Colours in a screenshot, counted by the page's own canvas."""
    return driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const image = new Image();
        image.onload = () => {
          const canvas = document.createElement('canvas');
          canvas.width = image.width; canvas.height = image.height;
          const context = canvas.getContext('2d');
          context.drawImage(image, 0, 0);
          const data = context.getImageData(0, 0, image.width, image.height).data;
          const seen = new Set();
          for (let i = 0; i < data.length && seen.size < 1000; i += 4)
            seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
          done(seen.size);
        };
        image.onerror = () => done(-1);
        image.src = 'data:image/png;base64,' + arguments[0];""", png_base64)


def text_of(driver, element_id):
    return driver.execute_script("return document.getElementById(arguments[0]).textContent", element_id)


def check_views(driver, url, folder, inputs):
    open_page(driver, url)
    drop_files(driver, [os.path.join(folder, "inputs", name) for name in inputs])
    select_file(driver, "box.prm")
    report = run_native(folder, inputs, ["zocount", "box.prm"])[1].decode()
    wait(driver, lambda d: text_of(d, "stats") == report, "the statistics of box.prm")
    stats = driver.find_element(By.ID, "stats")
    check(distinct_colours(driver, stats.screenshot_as_base64) > 2, "the statistics are drawn")

    # The zoskin box: a preview of the remap as one types, the file unchanged:
    # zolayout's picture and messages where the build has it, else zoskin's
    # messages and the statistics after the remap.
    programs = driver.execute_script("return window.zotoolsPage.programs")
    specs = driver.find_element(By.ID, "specs")
    if "zolayout" in programs:
        # The preview's messages name the file the page offers, box-layout.svg,
        # as the user's own run would.
        def preview(*given):
            command = ["zolayout", "box.prm", "box-layout.svg", *given, "--sheet-images", "box%c.bmp"]
            return run_native(folder, inputs, command)
        plain = preview()
        wait(driver, lambda d: text_of(d, "spec-out") == plain[1].decode(), "the plain layout")
        check(driver.find_elements(By.CSS_SELECTOR, "#layout svg"), "the layout is in the page")
        specs.send_keys("a:*:*=b:*:*")
        moved = preview("a:*:*=b:*:*")
        wait(driver, lambda d: text_of(d, "spec-out") == moved[1].decode(), "the layout of a:*:*=b:*:*")
        layout = driver.find_element(By.ID, "layout")
        check(distinct_colours(driver, layout.screenshot_as_base64) > 8, "the layout is drawn")
        check(click_download(driver, "layout-download", "box-layout.svg", folder) == moved[3]["box-layout.svg"],
              "the layout's download is zolayout's SVG")
        shown_width = driver.execute_script("return document.querySelector('#layout svg').getBoundingClientRect().width")
        # Its labels readable at the fitted size: the axis numbers (11 units
        # in the picture) at least 10 screen pixels high.
        label = driver.execute_script(
            "return document.querySelector('#layout svg g[font-size=\"11\"] text').getBoundingClientRect().height")
        check(label >= 10, f"the layout's axis numbers are {label:.1f} px high at {shown_width:.0f} px wide")
        driver.find_element(By.ID, "layout-full").click()
        full_width = driver.execute_script("return document.querySelector('#layout svg').getBoundingClientRect().width")
        part = driver.execute_script("const r = document.getElementById('layout-part').getBoundingClientRect();"
                                     "const w = document.documentElement;"
                                     "return [r.left, r.top, r.width - w.clientWidth, r.height - w.clientHeight]")
        check(shown_width < 1288 and abs(full_width - 1288) < 1,
              f"the layout, {shown_width:.0f} px wide in the page, opens at its full 1288 px: {full_width:.0f}")
        check(all(abs(value) < 1 for value in part), f"at full size the layout takes the window: {part}")
        driver.find_element(By.ID, "layout").send_keys(Keys.ESCAPE)
        check(driver.find_element(By.ID, "layout-full").text == "Full size", "Escape brings the layout back")
        check(driver.execute_script("return document.getElementById('layout-open').href.startsWith('blob:')"),
              "the layout's SVG can be opened on its own")
        # A bad line among good ones: the program's own words, the line named
        # in the page's error style, and the last good picture kept.
        drawn = driver.execute_script("return document.querySelector('#layout svg').outerHTML")
        specs.send_keys("\n\nq:*:*=b:*:*\na:*:*=c:*:*")
        refused = preview("a:*:*=b:*:*", "q:*:*=b:*:*", "a:*:*=c:*:*")
        wait(driver, lambda d: text_of(d, "spec-out") == refused[1].decode(), "the message of a bad spec")
        check(text_of(driver, "spec-err") == refused[2].decode(), "the system's reports of a bad spec")
        check(text_of(driver, "spec-bad") == 'Line 3, "q:*:*=b:*:*", is not applied: tex letter! '
              "The layout below is the last one drawn without it.", f"the bad line is named: {text_of(driver, 'spec-bad')!r}")
        check(driver.execute_script("return document.querySelector('#layout svg').outerHTML") == drawn,
              "the last good layout stays")
        check(driver.find_element(By.ID, "spec-apply").get_attribute("disabled") is not None,
              "a refused box cannot be applied")
        specs.send_keys(Keys.BACKSPACE * len("q:*:*=b:*:*\na:*:*=c:*:*"))
        wait(driver, lambda d: not d.find_element(By.ID, "spec-bad").is_displayed(), "the bad line's message to go")
    else:
        specs.send_keys("a:*:*=b:*:*")
        skinned = run_native(folder, inputs, ["zoskin", "box.prm", "a:*:*=b:*:*"])
        work = tempfile.mkdtemp(dir=folder)
        shutil.copy(os.path.join(folder, "inputs", "box.prm"), work)
        subprocess.run([os.path.join(NATIVE_DIR, "zoskin"), "box.prm", "a:*:*=b:*:*"], cwd=work,
                       capture_output=True)
        after = subprocess.run([os.path.join(NATIVE_DIR, "zocount"), "box.prm"], cwd=work,
                               capture_output=True).stdout.decode()
        expected = skinned[1].decode() + "\nAfter the remap:\n" + after
        wait(driver, lambda d: text_of(d, "spec-out") == expected, "the preview of a:*:*=b:*:*")
        specs.send_keys("\nq:*:*=b:*:*")
        refused = run_native(folder, inputs, ["zoskin", "box.prm", "a:*:*=b:*:*", "q:*:*=b:*:*"])
        wait(driver, lambda d: text_of(d, "spec-out") == refused[1].decode(), "the message of a bad spec")
    if "zoexport" in programs:
        # The 3-D view, the sheet image on it, drawn by the software renderer.
        wait(driver, lambda d: d.execute_script("return document.getElementById('view3d').dataset.shown")
             == "box.prm", "the 3-D view of box.prm")
        canvas = driver.find_element(By.ID, "view3d")
        check(distinct_colours(driver, canvas.screenshot_as_base64) > 20, "the 3-D view is drawn")
    check(download(driver, "box.prm", os.path.join(folder, "downloads")) ==
          open(os.path.join(folder, "inputs", "box.prm"), "rb").read(), "the preview leaves the file as it is")

    check_narrow(driver, "the model view")

    # A change, then its undo: the bytes before come back.
    run_command_line(driver, ["zofade", "box.prm", "99"])
    faded = run_native(folder, inputs, ["zofade", "box.prm", "99"])[3]["box.prm"]
    check(download(driver, "box.prm", os.path.join(folder, "downloads")) == faded, "zofade changed box.prm")
    driver.find_element(By.CSS_SELECTOR, '#files li[data-name="box.prm"] button[aria-label^="Undo"]').click()
    check(download(driver, "box.prm", os.path.join(folder, "downloads")) ==
          open(os.path.join(folder, "inputs", "box.prm"), "rb").read(), "undo gives back box.prm")
    run_command_line(driver, ["zoexpand", "box.prm", "made.i-p"])
    driver.find_element(By.CSS_SELECTOR, '#files li[data-name="made.i-p"] button[aria-label^="Undo"]').click()
    check(not driver.find_elements(By.CSS_SELECTOR, '#files li[data-name="made.i-p"]'),
          "undo of a new file closes it")

    # The track view, reached by keyboard: the listing, the start block, the copy button.
    item = driver.find_element(By.CSS_SELECTOR, '#files li[data-name="track.fin"]')
    driver.execute_script("arguments[0].focus()", item)
    item.send_keys(Keys.ENTER)
    dump = run_native(folder, inputs, ["zostart", "track.fin"])[1].decode()
    listing, start_block = split_listing(dump)
    wait(driver, lambda d: text_of(d, "listing") == listing, "the listing of track.fin")
    check(text_of(driver, "start-block") == start_block, "the start block of track.fin")
    check(distinct_colours(driver, driver.find_element(By.ID, "listing").screenshot_as_base64) > 2,
          "the listing is drawn")
    driver.execute_cdp_cmd("Browser.grantPermissions", {"permissions": ["clipboardReadWrite",
                                                                        "clipboardSanitizedWrite"]})
    driver.find_element(By.ID, "copy-start").click()
    wait(driver, lambda d: text_of(d, "copied") == "Copied.", "the copy of the start block")
    copied = driver.execute_async_script(
        "const done = arguments[0]; navigator.clipboard.readText().then(done, () => done(null));")
    check(copied is None or copied == start_block, f"the clipboard holds the start block: {copied!r}")

    # The whole track: zoscene's map, where a click on a placement shows its
    # zostart line, and its scene in the 3-D view.
    if "zoscene" in programs:
        wait(driver, lambda d: d.execute_script(
            "return !!document.querySelector('#track-map svg #placement-1')"), "the map of track.fin")
        driver.execute_script("document.getElementById('placement-1')"
                              ".dispatchEvent(new MouseEvent('click', {bubbles: true}))")
        check(text_of(driver, "track-picked") == "tree #1: " + dump.splitlines()[0].strip(),
              f"a click on the map shows zostart's line: {text_of(driver, 'track-picked')!r}")
        wait(driver, lambda d: d.execute_script("return document.getElementById('view3d').dataset.shown")
             == "track.fin", "the 3-D view of track.fin")

    check_narrow(driver, "the track view")


START_BLOCK = re.compile(r"-----------------\nStartpos instance:\n[^\n]*\n[^\n]*\n-----------------\n")


def split_listing(dump):
    """zostart's listing of the other records, and its start blocks."""
    return START_BLOCK.sub("", dump), "".join(START_BLOCK.findall(dump))


def click_download(driver, button_id, name, folder):
    """The bytes of the file that a button of the page downloads."""
    downloads = os.path.join(folder, "downloads")
    os.makedirs(downloads, exist_ok=True)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    driver.find_element(By.ID, button_id).click()
    path = os.path.join(downloads, name)
    deadline = time.time() + 30
    while time.time() < deadline:
        if os.path.exists(path) and not any(f.endswith(".crdownload") for f in os.listdir(downloads)):
            data = open(path, "rb").read()
            os.remove(path)
            return data
        time.sleep(0.02)
    raise AssertionError(f"{name} was not downloaded")


def results(driver):
    return int(driver.execute_script("return Number(document.body.dataset.results ?? 0)"))


def type_command(driver, line):
    """Types a command line and waits for the result panel to take it."""
    count = results(driver)
    box = driver.find_element(By.ID, "command")
    box.clear()
    box.send_keys(line + Keys.ENTER)
    wait(driver, lambda d: results(d) > count, f"the result of {line!r}")


def shows(driver, element_id, expected, what):
    """Waits a while for an element's text; a check that it came."""
    try:
        wait(driver, lambda d: text_of(d, element_id) == expected, what, timeout=10)
    except AssertionError:
        pass
    return check(text_of(driver, element_id) == expected, f"{what}: {text_of(driver, element_id)!r}")


def border_colour(driver, element_id):
    return driver.execute_script("return getComputedStyle(document.getElementById(arguments[0])).borderTopColor",
                                 element_id)


def check_results_and_opening(driver, url, folder, inputs):
    """The result panel after runs and refusals, a run with no file open,
    a file opened twice, and what the page says of a file that is no model."""
    open_page(driver, url)
    # Before any file is open: the form says to open one first, and how.
    Select(driver.find_element(By.ID, "program")).select_by_value("zoexpand")
    count = results(driver)
    driver.find_element(By.CSS_SELECTOR, "#form button[type=submit]").click()
    wait(driver, lambda d: results(d) > count, "the refusal of a form without a file")
    check(text_of(driver, "refusal") == 'Not run: zoexpand works on a file. No file is open: open one first '
          'with "open files…" under Files, or drop it on the page.', f"no file open: {text_of(driver, 'refusal')!r}")
    check(not driver.find_element(By.ID, "outcome").is_displayed(), "a refusal shows no exit status")

    drop_files(driver, [os.path.join(folder, "inputs", name) for name in inputs])
    # Every refusal replaces the whole panel, and the next run replaces it again.
    line_colour = driver.execute_script("return getComputedStyle(document.getElementById('files').firstElementChild).borderTopColor")
    refusals = [
        ("zocont box.prm", "Not run: zocont is no program of the suite; the programs are "),
        ("ls", "Not run: ls is no program of the suite; the programs are "),
        ("zoskin box.prm 'a:*:*=b", "Not run: the command line has an unclosed single quote."),
        ("zocount \"box.prm", "Not run: the command line has an unclosed double quote."),
        ("   ", "Not run: the command line is empty"),
    ]
    for line, reason in refusals:
        type_command(driver, "zocount box.prm")
        check(text_of(driver, "status") == "0" and driver.find_element(By.ID, "outcome").is_displayed()
              and not driver.find_element(By.ID, "refusal").is_displayed(), "a run after a refusal shows only the run")
        check(border_colour(driver, "stderr") == line_colour, "an empty standard error is not framed in red")
        type_command(driver, line)
        check(text_of(driver, "refusal").startswith(reason), f"{line!r} is refused: {text_of(driver, 'refusal')!r}")
        check(not driver.find_element(By.ID, "outcome").is_displayed() and text_of(driver, "status") == ""
              and text_of(driver, "stdout") == "", f"{line!r}: nothing of the run before stays")
        check(text_of(driver, "message") == "", f"{line!r}: no message under Files")
    type_command(driver, "zocount missing.prm")
    check(text_of(driver, "stderr") != "" and border_colour(driver, "stderr") != line_colour,
          "standard error with text is framed in red")

    # A file opened again: the same bytes leave it be; other bytes open beside
    # it, and the open copy keeps its change and its undo.
    run_command_line(driver, ["zofade", "box.prm", "99"])
    faded = run_native(folder, inputs, ["zofade", "box.prm", "99"])[3]["box.prm"]
    drop_files(driver, [os.path.join(folder, "inputs", "box.prm")])
    shows(driver, "message", "box.prm is open already, with other bytes: the file opened now is box-2.prm.",
          "a second box.prm")
    original = open(os.path.join(folder, "inputs", "box.prm"), "rb").read()
    downloads = os.path.join(folder, "downloads")
    check(download(driver, "box.prm", downloads) == faded and download(driver, "box-2.prm", downloads) == original,
          "both copies stay open, each with its bytes")
    check(driver.find_elements(By.CSS_SELECTOR, '#files li[data-name="box.prm"] button[aria-label^="Undo"]'),
          "the changed copy keeps its undo")
    drop_files(driver, [os.path.join(folder, "inputs", "box.prm")])
    shows(driver, "message", "box.prm is open already, with other bytes: the file opened now is box-3.prm.",
          "a third box.prm")
    drop_files(driver, [os.path.join(folder, "inputs", "track.fin")])
    shows(driver, "message", "track.fin is already open with these bytes; it stays as it is.",
          "the same track.fin again")

    # What a file is, from its bytes: a glTF binary is shown in the 3-D view,
    # random bytes named .glb are called what they are.
    if "model.glb" in inputs:
        select_file(driver, "random.glb")
        wait(driver, lambda d: "random.glb" in text_of(d, "other-text"), "the view of random.glb")
        check(text_of(driver, "other-text") == "random.glb: not a glTF binary model: it does not begin as one "
              "(the letters glTF and version 2).", f"random.glb: {text_of(driver, 'other-text')!r}")
        check(not driver.find_element(By.ID, "view3d-part").is_displayed(), "random bytes get no 3-D view")
        select_file(driver, "model.glb")
        wait(driver, lambda d: d.execute_script("return document.getElementById('view3d').dataset.shown")
             == "model.glb", "the 3-D view of model.glb")
        canvas = driver.find_element(By.ID, "view3d")
        driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", canvas)
        check(distinct_colours(driver, canvas.screenshot_as_base64) > 20, "a dropped .glb is drawn in the 3-D view")
        # A .gltf is drawn with the buffer it names, when that is open too;
        # the buffer is called what the .gltf makes it.
        text_form = os.path.join(folder, "text-form")
        os.makedirs(text_form, exist_ok=True)
        shutil.copy(os.path.join(folder, "inputs", "box.prm"), text_form)
        subprocess.run([os.path.join(NATIVE_DIR, "zoexport"), "box.prm", "boxed.gltf"], cwd=text_form,
                       check=True, stdout=subprocess.DEVNULL)
        drop_files(driver, [os.path.join(text_form, "boxed.gltf"), os.path.join(text_form, "boxed.bin")])
        select_file(driver, "boxed.bin")
        shows(driver, "other-text", "boxed.bin: the data of the glTF model boxed.gltf.", "the view of boxed.bin")
        select_file(driver, "boxed.gltf")
        wait(driver, lambda d: d.execute_script("return document.getElementById('view3d').dataset.shown")
             == "boxed.gltf", "the 3-D view of boxed.gltf")
        driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", canvas)
        colours = distinct_colours(driver, canvas.screenshot_as_base64)
        check(colours > 20, f"a dropped .gltf is drawn in the 3-D view: {colours} colours")
    check(not console_errors(driver), "no errors in the console")


def sheet_point(driver, letter, x, y):
    """Where on the screen pixel (x, y) of a sheet's panel of the layout is."""
    return driver.execute_script("""
        const [letter, x, y] = arguments;
        const svg = document.querySelector('#layout svg');
        const panel = svg.querySelector(`g#sheet-${letter}`);
        const sheet = [...panel.children].find((c) => c.tagName === 'rect' && c.getAttribute('fill') === 'none');
        const scale = sheet.width.baseVal.value / 256;
        const point = new DOMPoint(sheet.x.baseVal.value + x * scale, sheet.y.baseVal.value + y * scale)
          .matrixTransform(svg.getScreenCTM());
        return [Math.round(point.x), Math.round(point.y)];""", letter, x, y)


def drag(driver, start, end):
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    actions = ActionBuilder(driver)
    actions.pointer_action.move_to_location(*start).pointer_down().move_to_location(
        (start[0] + end[0]) // 2, (start[1] + end[1]) // 2).move_to_location(*end).pointer_up()
    actions.perform()


def check_drawing(driver, url, folder, inputs):
    """A specification drawn on the box's layout, with the mouse and with the
    keyboard: the line in the box, zolayout's preview of it, zoskin's result."""
    open_page(driver, url)
    if "zolayout" not in driver.execute_script("return window.zotoolsPage.programs"):
        return
    # One column, so that a pixel of a sheet is more than a pixel of the screen.
    driver.set_window_size(900, 1000)
    try:
        open_page(driver, url)
        drop_files(driver, [os.path.join(folder, "inputs", "box.prm")])
        plain = run_native(folder, ["box.prm"], ["zolayout", "box.prm", "box-layout.svg"])
        wait(driver, lambda d: text_of(d, "spec-out") == plain[1].decode(), "the layout of box.prm")
        driver.execute_script("document.getElementById('layout').scrollIntoView({block: 'center'})")
        layout_top = driver.execute_script("return document.getElementById('layout').getBoundingClientRect().top")
        # The whole of sheet A, corner to corner, and a quarter of sheet B
        # aimed at its middle: the sheet's edges and the grid of 8 (the
        # page's choice) take the pointer, whatever screen pixel it is on.
        drag(driver, sheet_point(driver, "A", 0, 0), sheet_point(driver, "A", 256, 256))
        check(text_of(driver, "draw-status").startswith("Source a:0,0:256x256: now drag the target area"),
              f"the source is taken: {text_of(driver, 'draw-status')!r}")
        moved = driver.execute_script("return document.getElementById('layout').getBoundingClientRect().top")
        check(moved == layout_top, f"the layout stays where it was after a drag: {layout_top} then {moved}")
        # While a drag goes on, its numbers show beside the area and in the status.
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        start = sheet_point(driver, "B", 128.4, 127.6)
        middle = sheet_point(driver, "B", 200, 190)
        actions = ActionBuilder(driver)
        actions.pointer_action.move_to_location(*start).pointer_down().move_to_location(*middle)
        actions.perform()
        check(text_of(driver, "draw-status").endswith("(drawing b:128,128:72x64)."),
              f"the area's numbers while it is drawn: {text_of(driver, 'draw-status')!r}")
        check(driver.execute_script("return document.querySelector('#layout .draw-numbers')?.textContent")
              == "b:128,128:72x64", "the numbers beside the area")
        actions = ActionBuilder(driver)
        actions.pointer_action.move_to_location(*sheet_point(driver, "B", 255.2, 256.6)).pointer_up()
        actions.perform()
        line = "a:0,0:256x256=b:128,128:128x128"
        check(driver.find_element(By.ID, "specs").get_attribute("value") == line,
              f"the drawn line: {driver.find_element(By.ID, 'specs').get_attribute('value')!r}")
        drawn = run_native(folder, ["box.prm"], ["zolayout", "box.prm", "box-layout.svg", line])
        wait(driver, lambda d: text_of(d, "spec-out") == drawn[1].decode(), "the preview of the drawn line")
        check("moves 2 polygons" in text_of(driver, "spec-out"), "the drawn source catches sheet A's polygons")
        # Whole pixels when chosen, and "rot".
        Select(driver.find_element(By.ID, "draw-grid")).select_by_value("1")
        driver.execute_script("const box = document.getElementById('specs'); box.value = '';"
                              "box.dispatchEvent(new Event('input'));"
                              "document.getElementById('layout').scrollIntoView({block: 'center'})")
        driver.find_element(By.ID, "draw-rot").click()
        drag(driver, sheet_point(driver, "A", 0.2, 0.3), sheet_point(driver, "A", 128, 128))
        drag(driver, sheet_point(driver, "B", 200, 150), sheet_point(driver, "B", 136, 100))
        line = "a:0,0:128x128=b:136,100:64x50rot"
        check(driver.find_element(By.ID, "specs").get_attribute("value") == line,
              f"the line in whole pixels: {driver.find_element(By.ID, 'specs').get_attribute('value')!r}")
        drawn = run_native(folder, ["box.prm"], ["zolayout", "box.prm", "box-layout.svg", line])
        wait(driver, lambda d: text_of(d, "spec-out") == drawn[1].decode(), "the preview of the drawn area")
        check("moves 1 polygon" in text_of(driver, "spec-out"), "an area of a quarter sheet moves the bottom")
        count = runs(driver)
        driver.find_element(By.ID, "spec-apply").click()
        wait(driver, lambda d: runs(d) > count, "zoskin with the drawn line")
        skinned = run_native(folder, ["box.prm"], ["zoskin", "box.prm", line])
        check(skinned[0] == 0 and download(driver, "box.prm", os.path.join(folder, "downloads")) ==
              skinned[3]["box.prm"], "zoskin's result of the drawn line")
        # After Apply: its result next to it, a fresh box, status and rot.
        shows(driver, "apply-result", f"Applied to box.prm: {skinned[1].decode().strip()} (Undo under Files gives "
              "back the bytes before).", "Apply's result")
        check(driver.find_element(By.ID, "specs").get_attribute("value") == ""
              and text_of(driver, "draw-status") == "Drag on a sheet to pick the source area."
              and not driver.find_element(By.ID, "draw-rot").is_selected(), "Apply leaves a fresh drawing")

        # From the keyboard: the area starts at the top left of sheet A, 64
        # pixels wide and high; the arrows move it, with Shift size it, with
        # Ctrl by 16; Page Down goes to the next sheet; Enter takes it.
        open_page(driver, url)
        drop_files(driver, [os.path.join(folder, "inputs", "box.prm")])
        wait(driver, lambda d: text_of(d, "spec-out") == plain[1].decode(), "the layout of box.prm again")
        layout = driver.find_element(By.ID, "layout")
        driver.execute_script("arguments[0].focus()", layout)
        for chord in (Keys.ARROW_RIGHT * 3, Keys.SHIFT + Keys.ARROW_DOWN * 2, Keys.ENTER):
            layout.send_keys(chord)
        check(text_of(driver, "draw-status").startswith("Source a:3,0:64x66: now drag the target area"),
              f"the source from the keyboard: {text_of(driver, 'draw-status')!r}")
        for chord in (Keys.PAGE_DOWN, Keys.CONTROL + Keys.ARROW_DOWN, Keys.SHIFT + Keys.ARROW_LEFT, Keys.ENTER):
            layout.send_keys(chord)
        line = "a:3,0:64x66=b:3,16:63x66"
        check(driver.find_element(By.ID, "specs").get_attribute("value") == line,
              f"the line from the keyboard: {driver.find_element(By.ID, 'specs').get_attribute('value')!r}")
        driver.find_element(By.ID, "draw-rot").click()
        check(driver.find_element(By.ID, "specs").get_attribute("value") == line + "rot",
              "the rot toggle turns the line drawn last")
        drawn = run_native(folder, ["box.prm"], ["zolayout", "box.prm", "box-layout.svg", line + "rot"])
        wait(driver, lambda d: text_of(d, "spec-out") == drawn[1].decode(), "the preview of the keyboard's line")
    finally:
        driver.set_window_size(1200, 1000)


def js(driver, script, *args):
    return driver.execute_script(script, *args)


def view_shown(driver):
    return js(driver, "return document.getElementById('view3d').dataset.shown")


def check_tracks_and_models(driver, url, folder):
    """What the page shows of the samples of the manual: a track with its
    models, pos and AI nodes, or without its models; each model with its own
    specifications and sheet pictures."""
    examples = os.path.dirname(SAMPLE)
    sample = lambda *names: [os.path.join(examples, name) for name in names]
    programs = None
    # Several files at once: the track is shown, whatever came last.
    for opened in (("track.fin", "box.prm", "boxa.bmp", "boxb.bmp", "tree.prm", "cone.prm", "ramp.prm"),
                   ("track.fin", "track.pan", "track.fan")):
        open_page(driver, url)
        programs = js(driver, "return window.zotoolsPage.programs")
        drop_files(driver, sample(*opened))
        check(js(driver, "return window.zotoolsPage.state.selected") == "track.fin",
              f"opening {', '.join(opened)} shows the track")
    # The sample track by its button: the listing and the start block split
    # by the page's own knowledge of the records (the start is record 1).
    open_page(driver, url)
    driver.find_element(By.ID, "sample-track").click()
    dump = subprocess.run([os.path.join(NATIVE_DIR, "zostart"), "track.fin"], cwd=examples,
                          capture_output=True).stdout.decode()
    listing, start_block = split_listing(dump)
    wait(driver, lambda d: text_of(d, "listing") == listing, "the sample track's listing")
    check(text_of(driver, "start-block") == start_block and start_block.count("Startpos instance") == 1,
          f"the sample track's start block: {text_of(driver, 'start-block')!r}")
    if "zocheck" in programs:
        done = subprocess.run([os.path.join(NATIVE_DIR, "zocheck"), "--track", "track.fin"], cwd=examples,
                              capture_output=True)
        shows(driver, "findings", (done.stdout + done.stderr).decode(), "zocheck's findings on the sample track")
    if "zoscene" not in programs:
        return
    wait(driver, lambda d: view_shown(d) == "track.fin", "the sample track's 3-D view")
    check(text_of(driver, "track-missing") == "", "every model of the sample track is open")
    check(js(driver, "return !!document.querySelector('#track-map svg #pos-nodes')"
             " && !!document.querySelector('#track-map svg #ai-nodes')"), "the map has the track's pos and AI nodes")
    # Textured with the open sheet pictures, framed on the placements.
    textured = js(driver, """let n = 0; window.zotoolsPage.state.modelView.model.traverse((node) => {
        if (node.material && [node.material].flat().some((m) => m.map)) n++; }); return n;""")
    check(textured > 0, "the track's 3-D view uses the sheet pictures")
    # Framed on the placements: the camera within 1.25 times the span of
    # their positions (the whole scene at its old distance was 1.5 times).
    framing, span = js(driver, """const view = window.zotoolsPage.state.modelView;
        const Vector = view.camera.position.constructor;
        const low = new Vector(Infinity, Infinity, Infinity), high = new Vector(-Infinity, -Infinity, -Infinity);
        view.model.traverse((node) => { if (node.userData?.record !== undefined) {
          const at = node.getWorldPosition(new Vector()); low.min(at); high.max(at); } });
        return [view.camera.position.distanceTo(view.controls.target), low.distanceTo(high)];""")
    check(framing < 1.25 * span, f"the track's 3-D view starts near the placements: {framing:.0f} units away, "
          f"their positions {span:.0f} across")
    # Legends, and a picked placement: its line beside the map, marked there
    # and in the 3-D view.
    legend = text_of(driver, "map-legend")
    for word in ("box", "cone", "ramp", "tree", "the start", "pos nodes", "AI nodes"):
        check(word in legend, f"the map's legend names {word}: {legend!r}")
    check(driver.find_element(By.ID, "view3d-legend").is_displayed(), "the 3-D view has a legend")
    js(driver, "document.querySelector('#track-map #placement-8').dispatchEvent(new MouseEvent('click', {bubbles: true}))")
    check(text_of(driver, "track-picked") == "cone #8: " + dump.splitlines()[11].strip(),
          f"the picked placement's line: {text_of(driver, 'track-picked')!r}")
    box = js(driver, """const p = document.getElementById('track-picked').getBoundingClientRect();
        const m = document.querySelector('#track-map svg').getBoundingClientRect(); return [p.bottom, m.top];""")
    check(box[0] <= box[1], f"the picked line stands above the map: {box}")
    check(js(driver, "return document.querySelector('#track-map #placement-8').classList.contains('picked')"),
          "the picked placement is marked on the map")
    check(js(driver, "return window.zotoolsPage.state.modelView.marked") == 8,
          "the picked placement is marked in the 3-D view")
    colours = js(driver, """const of = (m) => [...document.querySelectorAll('#track-map [data-model]')]
        .filter((e) => e.dataset.model === m).map((e) => e.getAttribute('fill'));
        return [of('tree'), of('cone')];""")
    # The same model in another track whose models come in another order:
    # the same colour.
    records = open(os.path.join(examples, "track.fin"), "rb").read()
    count = struct.unpack_from("<I", records)[0]
    reordered = struct.pack("<I", count) + b"".join(reversed([records[4 + 72 * i:4 + 72 * (i + 1)] for i in range(count)]))
    other = os.path.join(folder, "other")
    os.makedirs(other, exist_ok=True)
    with open(os.path.join(other, "reversed.fin"), "wb") as out:
        out.write(reordered)
    drop_files(driver, [os.path.join(other, "reversed.fin")])
    wait(driver, lambda d: view_shown(d) == "reversed.fin", "the reversed track")
    again = js(driver, """const of = (m) => [...document.querySelectorAll('#track-map [data-model]')]
        .filter((e) => e.dataset.model === m).map((e) => e.getAttribute('fill'));
        return [of('tree'), of('cone')];""")
    check(len(set(colours[0] + again[0])) == 1 and len(set(colours[1] + again[1])) == 1
          and colours[0][0] != colours[1][0], f"one colour per model name: {colours} and {again}")
    check(js(driver, "return document.querySelector('#track-map #placement-1 title').textContent")
          .startswith("tree #1: tree.prm at X 0"), "the hover text names the model and its record number")

    # A track that holds fewer records than it announces is listed whole,
    # with zostart's own messages and status.
    short = os.path.join(folder, "short")
    os.makedirs(short, exist_ok=True)
    with open(os.path.join(short, "short.fin"), "wb") as out:
        out.write(struct.pack("<I", 3) + records[4:4 + 72 * 2])
    done = subprocess.run([os.path.join(NATIVE_DIR, "zostart"), "short.fin"], cwd=short, capture_output=True)
    drop_files(driver, [os.path.join(short, "short.fin")])
    expected = done.stdout.decode() + f"\nzostart ended with exit status {done.returncode}."
    shows(driver, "listing", expected, "the listing of a short track")
    check(text_of(driver, "start-block").startswith("(not split: the file holds fewer records than it announces"),
          f"a short track's start block: {text_of(driver, 'start-block')!r}")

    # The track alone: which models are missing and how to add them.
    open_page(driver, url)
    drop_files(driver, sample("track.fin"))
    wait(driver, lambda d: view_shown(d) == "track.fin", "the track without its models")
    missing = text_of(driver, "track-missing")
    check(missing.startswith("Not open: box.prm (3 placements), tree.prm (5 placements), cone.prm (4 placements), "
                             "ramp.prm (1 placement). Each of their placements is drawn as a magenta dart")
          and "Warning: no model file 'tree.prm'" in missing, f"the missing models are named: {missing!r}")
    check("a model that is not open" in text_of(driver, "map-legend")
          and "a model that is not open" in text_of(driver, "view3d-legend"), "the legends explain the darts")

    # Each model its own specifications and sheet pictures.
    open_page(driver, url)
    drop_files(driver, sample("box.prm", "boxa.bmp", "boxb.bmp", "ramp.prm"))
    select_file(driver, "box.prm")
    wait(driver, lambda d: js(d, "return !!document.querySelector('#layout svg image')"), "box's sheet pictures")
    driver.find_element(By.ID, "specs").send_keys("a:*:*=b:*:*")
    wait(driver, lambda d: "moves 2 polygons" in text_of(d, "spec-out"), "box's preview")
    select_file(driver, "ramp.prm")
    wait(driver, lambda d: "ramp-layout.svg" in text_of(d, "spec-out"), "ramp's layout")
    check(driver.find_element(By.ID, "specs").get_attribute("value") == "", "ramp's box is its own")
    check(not js(driver, "return !!document.querySelector('#layout svg image')"), "ramp's layout has no sheet pictures")
    select_file(driver, "box.prm")
    wait(driver, lambda d: "box-layout.svg" in text_of(d, "spec-out"), "box's layout again")
    check(driver.find_element(By.ID, "specs").get_attribute("value") == "a:*:*=b:*:*", "box's box comes back")
    # A build with zocheck shows its findings on the model under the statistics.
    if "zocheck" in programs:
        done = subprocess.run([os.path.join(NATIVE_DIR, "zocheck"), "box.prm", "--sheet-images", "box%c.bmp"],
                              cwd=examples, capture_output=True)
        shows(driver, "findings", (done.stdout + done.stderr).decode(), "zocheck's findings on box.prm")


def check_files_and_commands(driver, url, folder):
    """The list of files, the form that follows the selected file, notes
    and errors, refused redirections, the page's version, manual and icon,
    a narrow window, and every SVG through one filter."""
    examples = os.path.dirname(SAMPLE)
    open_page(driver, url)
    check(re.fullmatch(r"version \d+\.\d+\.\d+", text_of(driver, "version")) is not None,
          f"the page says its version: {text_of(driver, 'version')!r}")
    manual = driver.find_element(By.CSS_SELECTOR, "header a").get_attribute("href")
    check(manual.endswith("/ReadMe.txt") and os.path.exists(os.path.join(PAGE_DIR, "ReadMe.txt")),
          f"the page links to the manual beside it: {manual}")
    driver.find_element(By.ID, "sample-model").click()
    wait(driver, lambda d: text_of(d, "stats").startswith("Number of polygons"), "the sample model")
    drop_files(driver, [os.path.join(examples, name) for name in ("track.fin", "tree.prm", "cone.prm")])
    heights = js(driver, "return [...document.querySelectorAll('#files li')].map((li) => li.getBoundingClientRect().height)")
    check(len(heights) == 6 and max(heights) <= 34, f"one short row a file: {heights}")
    # The form's file follows the selected file.
    Select(driver.find_element(By.ID, "program")).select_by_value("zocount")
    select_file(driver, "cone.prm")
    check(Select(driver.find_element(By.NAME, "field0")).first_selected_option.get_attribute("value") == "cone.prm",
          "the form's file follows the selected file")
    # A note is no error, and goes with the next change.
    drop_files(driver, [os.path.join(examples, "tree.prm")])
    message = driver.find_element(By.ID, "message")
    check(message.text == "tree.prm is already open with these bytes; it stays as it is."
          and "note" in message.get_attribute("class") and "message" not in message.get_attribute("class"),
          f"an informational note: {message.text!r} ({message.get_attribute('class')})")
    run_command_line(driver, ["zofade", "tree.prm", "9"])
    check(text_of(driver, "message") == "", "the note goes with a run's change")
    drop_files(driver, [os.path.join(examples, "tree.prm")])
    shows(driver, "message", "tree.prm is open already, with other bytes: the file opened now is tree-2.prm.",
          "the note of a second tree.prm")
    driver.find_element(By.CSS_SELECTOR, '#files li[data-name="tree.prm"] button[aria-label^="Undo"]').click()
    check(text_of(driver, "message") == "", "the note goes with the undo")
    type_command(driver, "zocount box.prm > counted.txt")
    check(text_of(driver, "refusal").startswith('Not run: the page runs one program, without the shell\'s '
                                                'redirections and pipes (">")'), f"a redirection: {text_of(driver, 'refusal')!r}")
    # 420 px wide: every row laid out alike, nothing wider than the window.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 420, "height": 800, "deviceScaleFactor": 1, "mobile": True})
    rows = js(driver, "return [...document.querySelectorAll('#files li')].map((li) => li.getBoundingClientRect().height)")
    width = js(driver, "return document.documentElement.scrollWidth")
    check(len(set(round(height) for height in rows)) == 1 and max(rows) <= 34 and width <= 420,
          f"one line a file at 420 px: {rows}, {width} px wide")
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    # An SVG opened as a file is shown as a picture only, as the programs'
    # pictures are: nothing in it runs or reaches out.
    hostile = os.path.join(folder, "hostile.svg")
    with open(hostile, "w") as out:
        out.write('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
                  'width="40" height="40" onload="window.ran = 1"><script>window.ran = 2</script>'
                  '<rect id="r" width="40" height="40" fill="red" onclick="window.ran = 3"/>'
                  '<foreignObject><iframe xmlns="http://www.w3.org/1999/xhtml" src="javascript:window.ran=4"/></foreignObject>'
                  '<a xlink:href="javascript:window.ran=5"><text y="20">x</text></a>'
                  '<set attributeName="onmouseover" to="window.ran=6"/><use href="http://127.0.0.1:9/x.svg#a"/></svg>')
    drop_files(driver, [hostile])
    wait(driver, lambda d: js(d, "return !!document.querySelector('#other-picture svg #r')"), "the SVG picture")
    driver.find_element(By.CSS_SELECTOR, "#other-picture svg #r").click()
    left = js(driver, """const svg = document.querySelector('#other-picture svg');
        return [window.ran ?? null, svg.querySelectorAll('script, foreignObject, set').length,
                [...svg.querySelectorAll('*'), svg].filter((e) => [...e.attributes].some((a) =>
                  a.name.startsWith('on') || /href$/.test(a.name))).length];""")
    check(left == [None, 0, 0], f"the SVG's scripts, handlers and outside links are taken out: {left}")
    check(not console_errors(driver), "no errors in the console (no icon missing)")


def check_narrow(driver, what):
    """Readable at 360 px: nothing wider than the window but what scrolls inside a box."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 360, "height": 800, "deviceScaleFactor": 1, "mobile": True})
    width = driver.execute_script("return document.documentElement.scrollWidth")
    inner = driver.execute_script("return window.innerWidth")
    check(inner == 360 and width <= inner, f"{what} at 360 px is {width} px wide in a {inner} px window")
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def select_file(driver, name):
    driver.find_element(By.CSS_SELECTOR, f'#files li[data-name="{name}"] .name').click()


def check_bad_input(driver, url, folder):
    """Random bytes, an empty file, a 50 MB file and a file of no known kind:
    a clear message each, the page goes on working, other files unchanged."""
    bad = os.path.join(folder, "bad")
    os.makedirs(bad, exist_ok=True)
    rng = random.Random(50)
    with open(os.path.join(bad, "noise.prm"), "wb") as out:
        out.write(rng.randbytes(4096))
    open(os.path.join(bad, "nothing.i-p"), "wb").close()
    with open(os.path.join(bad, "huge.prm"), "wb") as out:
        for _ in range(50):
            out.write(rng.randbytes(1 << 20))
    with open(os.path.join(bad, "notes.txt"), "wb") as out:
        out.write(b"not a model\n")
    shutil.copy(os.path.join(folder, "inputs", "box.prm"), bad)
    open_page(driver, url)
    drop_files(driver, [os.path.join(folder, "inputs", "box.prm")])
    drop_files(driver, [os.path.join(bad, name) for name in ("noise.prm", "nothing.i-p", "huge.prm")])
    driver.find_element(By.ID, "picker").send_keys(os.path.join(bad, "notes.txt"))
    wait(driver, lambda d: "notes.txt" in text_of(d, "message"), "the refusal of notes.txt")
    check(text_of(driver, "message").startswith("Not opened, not a file kind of the suite"),
          f"notes.txt is refused: {text_of(driver, 'message')!r}")
    for name in ("noise.prm", "nothing.i-p", "huge.prm"):
        done = subprocess.run([os.path.join(NATIVE_DIR, "zocount"), name], cwd=bad, capture_output=True)
        select_file(driver, name)
        expected = done.stdout.decode()
        if done.returncode != 0:
            expected += f"\nzocount could not read {name} (exit status {done.returncode})."
        wait(driver, lambda d: text_of(d, "stats") == expected, f"the message for {name}")
        check(text_of(driver, "stats-error") == done.stderr.decode(), f"the system's report for {name}")
    run_command_line(driver, ["zocount", "box.prm"])
    native = subprocess.run([os.path.join(NATIVE_DIR, "zocount"), "box.prm"], cwd=bad, capture_output=True)
    check(last_run(driver)["stdout"] == native.stdout, "the page works after bad input")
    check(download(driver, "box.prm", os.path.join(folder, "downloads")) ==
          open(os.path.join(bad, "box.prm"), "rb").read(), "box.prm unchanged by the bad files")
    check(len(driver.find_elements(By.CSS_SELECTOR, "#files li")) == 4, "the four files stay open")


def check_zip(driver, folder):
    """The zip beside the page, unpacked anywhere, is the whole page."""
    zips = [name for name in os.listdir(os.path.dirname(PAGE_DIR)) if name.endswith("-web.zip")]
    if not check(len(zips) == 1, f"one zip of the page beside it: {zips}"):
        return
    unpacked = os.path.join(folder, "unpacked")
    shutil.unpack_archive(os.path.join(os.path.dirname(PAGE_DIR), zips[0]), unpacked)
    (top,) = os.listdir(unpacked)
    check(top == zips[0][:-4], f"the zip holds one folder named as it is: {top}")
    examples = os.path.dirname(SAMPLE)
    samples = [name for name in os.listdir(examples) if name.rsplit(".", 1)[-1] in ("prm", "bmp", "fin", "pan", "fan")]
    check("box.prm" in samples, f"the samples of {examples} include box.prm: {samples}")
    check(sorted(os.listdir(os.path.join(unpacked, top))) == sorted(["ReadMe.txt", "index.html", "zotools.js", *samples]),
          f"the zip's folder holds the page, the manual and the samples: {os.listdir(os.path.join(unpacked, top))}")
    for name in samples:
        packed = os.path.join(unpacked, top, name)
        check(os.path.exists(packed) and open(packed, "rb").read() == open(os.path.join(examples, name), "rb").read(),
              f"the zip's {name} is the sample")
    open_page(driver, "file://" + os.path.join(unpacked, top, "index.html"))
    run_command_line(driver, ["zomotto"])
    check(last_run(driver)["status"] == 0, "the unpacked page runs a program")


def check_start_time(driver, url):
    """Interactive (the programs compiled, the page answering) within 2 s."""
    timings = []
    for _ in range(3):
        started = time.perf_counter()
        open_page(driver, url)
        timings.append(driver.execute_script("return window.zotoolsPage.state.readyAt"))
        timings[-1] = max(timings[-1], 0)
        print(f"ready after {timings[-1]:.0f} ms (page clock), {1000 * (time.perf_counter() - started):.0f} ms (driver)")
    check(min(timings) < 2000, f"the page is interactive within 2 s: {timings}")


def console_errors(driver):
    """The errors in the browser's console since the last call."""
    return [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    folder = tempfile.mkdtemp(prefix="zoweb-")
    os.makedirs(os.path.join(folder, "inputs"))
    inputs = make_inputs(os.path.join(folder, "inputs"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(QuietHandler, directory=PAGE_DIR))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    urls = ["file://" + os.path.abspath(os.path.join(PAGE_DIR, "index.html")),
            f"http://127.0.0.1:{server.server_address[1]}/index.html"]
    driver = start_browser(os.path.join(folder, "downloads"))
    try:
        check_start_time(driver, urls[0])
        for url in urls:
            run_table(driver, url, folder, inputs)
            check_views(driver, url, folder, inputs)
            check_drawing(driver, url, folder, inputs)
        errors = console_errors(driver)
        check(not errors, f"no errors in the browser's console: {errors}")
        check_bad_input(driver, urls[0], folder)
        check_results_and_opening(driver, urls[0], folder, inputs)
        for url in urls:
            check_tracks_and_models(driver, url, folder)
            check_files_and_commands(driver, url, folder)
        check_zip(driver, folder)
        # zolayout draws the corners of a model of random bytes where they
        # fall, beyond what an SVG number holds; the browser says so in its
        # console and draws the rest. The page's own errors still count.
        errors = console_errors(driver)
        drawing = [entry for entry in errors if entry["source"] == "rendering" and "attribute" in entry["message"]]
        if drawing:
            print(f"note: the browser's remarks on the pictures of the bad files: {drawing[:2]}")
        rest = [entry for entry in errors if entry not in drawing]
        check(not rest, f"no errors in the browser's console after bad input: {rest}")
    except Exception:
        traceback.print_exc()
        failures.append("an unexpected error")
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{len(runs_compared)} runs of the table's cases compared with the native programs "
          f"(command line and form, from file:// and http://); {len(failures)} failures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
