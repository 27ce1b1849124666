#!/usr/bin/python3
"""Takes the README's picture of the page: docs/browser-edition.png.

    /usr/bin/python3 web/screenshot.py

Needs the page (`cmake --workflow --preset web`) and the native programs
(`cmake --workflow --preset test`, for the sample's .i-p form), chromium,
chromium-driver and python3-selenium. Opens the page, drops the sample model
with its sheet pictures, types a zoskin specification and runs zoexpand from
the command line.
"""
import os
import shutil
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAGE = os.path.join(ROOT, "build", "web", "page")
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.argv[1:] = [PAGE, os.path.join(ROOT, "build", "default", "bin"), os.path.join(ROOT, "examples", "box.prm")]
import page_test  # noqa: E402  (the same browser set-up as the tests)

from selenium.webdriver.common.by import By  # noqa: E402

work = tempfile.mkdtemp(prefix="zoweb-shot-")
driver = page_test.start_browser(work)
try:
    # Tall enough for the texture layout under the two columns.
    driver.set_window_size(1280, 2450)
    page_test.open_page(driver, "file://" + os.path.join(PAGE, "index.html"))
    page_test.drop_files(driver, [os.path.join(ROOT, "examples", name) for name in ("box.prm", "boxa.bmp", "boxb.bmp")])
    page_test.wait(driver, lambda d: page_test.text_of(d, "stats").startswith("Number of polygons"), "the statistics")
    driver.find_element(By.ID, "specs").send_keys("a:*:*=b:*:*rot")
    page_test.wait(driver, lambda d: "a:*:*=b:*:*rot" in page_test.text_of(d, "spec-out"), "the preview")
    page_test.run_command_line(driver, ["zoexpand", "box.prm"])
    page_test.select_file(driver, "box.prm")
    page_test.wait(driver, lambda d: "a:*:*=b:*:*rot" in page_test.text_of(d, "spec-out"), "the preview")
    page_test.wait(driver, lambda d: d.execute_script("return document.getElementById('view3d').dataset.shown")
                   == "box.prm", "the 3-D view")
    page_test.wait(driver, lambda d: d.execute_script("return !!document.querySelector('#layout svg image')"),
                   "the layout with its sheet pictures")
    target = os.path.join(ROOT, "docs", "browser-edition.png")
    driver.save_screenshot(target)
    print(f"wrote {target}")
finally:
    driver.quit()
    shutil.rmtree(work, ignore_errors=True)
