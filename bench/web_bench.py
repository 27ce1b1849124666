#!/usr/bin/python3
"""The browser edition against the native programs.

    /usr/bin/python3 bench/web_bench.py [RUNS]

Needs the page (`cmake --workflow --preset web`, in build/web/page), the native
programs (build/default/bin, or BIN=...), chromium, chromium-driver and
python3-selenium. Prints:

- zoskin with one specification on the largest mesh the .prm form holds: the
  median over RUNS runs (default 15) of the native process, start to exit, and
  of the same run in the page, from the command line to the run's end (a
  fresh module instance, the file written into its file system, the program,
  the changed file read back); the ratio of the two, which should stay
  within 3;
- how soon the page is interactive after it is opened from file:// (the
  module compiled), the median of RUNS loads;
- the page's total download size, as it is and compressed with gzip as a web
  server would send it.
"""
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAGE = os.path.join(ROOT, "build", "web", "page")
BIN = os.environ.get("BIN", os.path.join(ROOT, "build", "default", "bin"))
RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 15
SPEC = "a:*:*=b:*:*"

sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.argv[1:] = [PAGE, BIN, os.path.join(ROOT, "examples", "box.prm")]
import page_test  # noqa: E402  (the same browser set-up as the tests)

from selenium.webdriver.common.by import By  # noqa: E402


def native_ms(work, source):
    times = []
    for _ in range(RUNS + 2):
        shutil.copy(source, os.path.join(work, "largest.prm"))
        started = time.perf_counter()
        subprocess.run([os.path.join(BIN, "zoskin"), "largest.prm", SPEC], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        times.append(1000 * (time.perf_counter() - started))
    return statistics.median(times[2:])


def browser_ms(driver, url, source):
    page_test.open_page(driver, url)
    page_test.drop_files(driver, [source])
    times = []
    for _ in range(RUNS + 2):
        page_test.run_command_line(driver, ["zoskin", "largest.prm", SPEC])
        run = driver.execute_script("return [window.zotoolsPage.state.lastRun.status, window.zotoolsPage.state.lastRun.elapsed]")
        if run[0] != 0:
            raise SystemExit(f"zoskin failed in the page with status {run[0]}")
        times.append(run[1])
        driver.find_element(By.CSS_SELECTOR, '#files li[data-name="largest.prm"] button[aria-label^="Undo"]').click()
    return statistics.median(times[2:])


def ready_ms(driver, url):
    times = []
    for _ in range(RUNS):
        page_test.open_page(driver, url)
        times.append(driver.execute_script("return window.zotoolsPage.state.readyAt"))
    return statistics.median(times)


def main():
    work = tempfile.mkdtemp(prefix="zoweb-bench-")
    source = os.path.join(work, "source", "largest.prm")
    os.makedirs(os.path.dirname(source))
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_largest_mesh.py"), source], check=True)
    mesh_size = os.path.getsize(source)
    url = "file://" + os.path.join(PAGE, "index.html")
    driver = page_test.start_browser(os.path.join(work, "downloads"))
    try:
        native = native_ms(work, source)
        browser = browser_ms(driver, url, source)
        ready = ready_ms(driver, url)
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    files = sorted(os.listdir(PAGE))
    size = sum(os.path.getsize(os.path.join(PAGE, name)) for name in files)
    packed = sum(len(gzip.compress(open(os.path.join(PAGE, name), "rb").read(), 9)) for name in files)
    ratio = browser / native
    print(f"zoskin {SPEC} on largest.prm ({mesh_size} bytes), median of {RUNS} runs:")
    print(f"  native   {native:9.2f} ms")
    print(f"  browser  {browser:9.2f} ms   {ratio:.2f}x native ({'within' if ratio <= 3 else 'beyond'} 3x)")
    print(f"page interactive after {ready:.0f} ms from file:// (median of {RUNS} loads)")
    print(f"page download: {size} bytes ({', '.join(files)}), {packed} bytes with gzip")
    return 0 if ratio <= 3 else 1


if __name__ == "__main__":
    sys.exit(main())
