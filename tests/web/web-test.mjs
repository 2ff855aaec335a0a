// The browser test of the web build: headless Chromium (Debian's) through playwright-core, as a phone with
// touch. The game is driven by frames through the page's hooks (?manual=1, hm_step), never by the clock.
//   node tests/web/web-test.mjs SITE_DIR OUT_DIR [REPLAY_FILE NATIVE_JSON [SCORES_SERVER_BINARY]]
// Checks: the page loads and draws; touches make the box hop and the score rise; a touch is not also a
// click; the best score is kept through a reload and through a closed tab (saved at once when the page is
// hidden); the page starts with no server after the first load. As a phone: the back gesture's history
// entries come only after a touch (Chrome marks none skippable) and open and close the quit dialog; QUIT
// shows the quit screen in a tab and closes an installed app; the screen is kept on during a run; the
// hint names the back gesture; the menu fits 844 x 390; the console stays quiet; the manifest's icons. Writes OUT_DIR/web.png and prints the
// figures as one JSON line. With a natively recorded replay, the browser must play it to the same result.
// With the score server's binary: a copy of the site set to report to it (on a free loopback port, the
// page's origin allowed) plays a run to its end with taps, and the server must have accepted it at the
// score the page showed, i.e. the run recorded in the browser replays natively to the same end; a run made
// while the server is down waits in the data folder and goes out after a reload once it is back.
import { spawn } from "node:child_process";
import { cp, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { serve } from "../../scripts/web-serve.mjs";

const [site, out, replayFile, nativeJson, scoresBinary] = process.argv.slice(2);
if (!site || !out) {
  console.error("usage: node tests/web/web-test.mjs SITE_DIR OUT_DIR [REPLAY_FILE NATIVE_JSON]");
  process.exit(2);
}
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures.push(what);
};

const { server, url } = await serve(site, 0);
const sockets = new Set();
server.on("connection", (s) => { sockets.add(s); s.on("close", () => sockets.delete(s)); });
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
         "--autoplay-policy=user-gesture-required", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const figures = {};
try {
  // A phone: 390 x 844 CSS pixels at 3 device pixels each, touch, a mobile viewport.
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  let page = await context.newPage();
  const logs = [];
  const watch = (p) => p.on("console", (m) => logs.push(m.text()));
  watch(page);
  const call = (p, name, ...args) =>
    p.evaluate(([n, a]) => Module.ccall(n, "number", a.map(() => "number"), a), [name, args]);
  const open = async (p, query) => {
    await p.goto(url + query);
    await p.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 20000 });
    return p.evaluate(() => window.hmFirstFrameMs);
  };

  // 0. A first visit, in a profile of its own: each file of the build comes once (the service worker's copy
  //    is made from what the page loaded), and the whole visit moves at most 400 KB.
  {
    const first = await serve(site, 0);
    const fresh = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
    const fp = await fresh.newPage();
    await fp.goto(first.url + "?manual=1&seed=5");
    await fp.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 20000 });
    const copied = await fp.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 })
      .then(() => true, () => false);
    const bodies = first.sent.filter((e) => e.status === 200);
    const moved = bodies.reduce((n, e) => n + e.bytes, 0);
    const twice = [...new Set(bodies.map((e) => e.path).filter((p, i, all) => all.indexOf(p) !== i))];
    figures.firstVisitBytes = moved;
    figures.firstVisitEncodings = [...new Set(bodies.map((e) => e.encoding || "none"))];
    check(copied, "the service worker keeps a copy after the first visit");
    check(twice.length === 0, `a first visit fetches each file once (twice: ${twice.join(", ") || "none"})`);
    check(moved <= 400 * 1024, `a first visit moves at most 400 KB (${Math.round(moved / 1024)} KB)`);
    await fresh.close();
    first.server.close();
  }

  // 1. Loads, sizes the canvas at the pixel ratio, draws.
  const firstMs = await open(page, "?manual=1&seed=5");
  figures.firstFrameMs = Math.round(firstMs);
  const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  check(size[0] === 1170 && size[1] === 2532, `the canvas is at the device pixel ratio (${size.join("x")})`);
  check((await call(page, "hm_state")) === 0, "a run is on at once");

  // 2. Touches hop the box: press, hold a quarter of a second, let go, let it land (the first hops cross
  //    the flat start and score nothing). A real touch through the
  //    browser's input pipeline (CDP), so the page's handlers see what a phone would send.
  const cdp = await context.newCDPSession(page);
  const touch = (type) => cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: type === "touchEnd" ? [] : [{ x: 195, y: 500 }],
  });
  let clicks = 0;
  await page.evaluate(() => {
    window.hmClicks = 0;
    Module.canvas.addEventListener("mousedown", () => window.hmClicks++);
    // Made through the page's list of contexts, and suspended as a phone keeps it before a gesture
    // (headless Chromium lets audio start without one).
    window.hmAudio = new AudioContext();
    return window.hmAudio.suspend();
  });
  const audioBefore = await page.evaluate(() => window.hmAudio.state);
  for (let hop = 0; hop < 5; hop++) {
    await touch("touchStart");
    await call(page, "hm_step", 16);
    await touch("touchEnd");
    await call(page, "hm_step", 90);
  }
  const score = await call(page, "hm_score");
  clicks = await page.evaluate(() => window.hmClicks);
  const audioAfter = await page.evaluate(() => window.hmAudio.state);
  check(audioBefore === "suspended" && audioAfter === "running", `sound starts on the first touch end (${audioBefore} → ${audioAfter})`);
  check(score >= 3, `taps make the box hop and score (score ${score} after 5 taps)`);
  check(clicks === 0, `a touch never also counts as a click (${clicks} mouse downs)`);
  check((await call(page, "hm_state")) === 0, "the run is still on after the hops");
  // The mouse's left button is the same pointer.
  await page.mouse.move(195, 500);
  await page.mouse.down();
  await call(page, "hm_step", 16);
  await page.mouse.up();
  await call(page, "hm_step", 90);
  const afterClick = await call(page, "hm_score");
  const mouseDowns = await page.evaluate(() => window.hmClicks);
  check(afterClick === score + 1, `a click hops the box too (score ${score} → ${afterClick}, ${mouseDowns} mouse downs)`);

  // 2b. A phone in the player's hands, on a page of its own: the back gesture, the quit screen, the screen
  //     kept on, the hint, the landscape menu. Everything here reads and steps the page through CDP with
  //     no user gesture (Playwright's evaluate hands the page one, which would hide what Chrome does to a
  //     page that adds history entries without one); only the touches are the player's.
  {
    const bp = await context.newPage();
    const cdpB = await context.newCDPSession(bp);
    const issues = [], noise = [];
    cdpB.on("Audits.issueAdded", (e) => {
      const d = e.issue.details && e.issue.details.genericIssueDetails;
      issues.push(d ? d.errorType : e.issue.code);
    });
    bp.on("console", (m) => { if (m.type() === "warning" || m.type() === "error") noise.push(m.text()); });
    await cdpB.send("Audits.enable");
    // The screen wake lock, stood in for so its state can be read: the browser drops every lock when the
    // page is hidden, as a real one does.
    await bp.addInitScript(() => {
      const held = new Set();
      window.hmWakeHeld = () => held.size;
      const request = (type) => {
        const lock = new EventTarget();
        lock.type = type;
        lock.released = false;
        lock.release = async () => {
          if (lock.released) return;
          lock.released = true;
          held.delete(lock);
          lock.dispatchEvent(new Event("release"));
        };
        held.add(lock);
        return Promise.resolve(lock);
      };
      document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "hidden") for (const l of [...held]) l.release();
      });
      Object.defineProperty(navigator, "wakeLock", { configurable: true, value: { request } });
      const close = window.close.bind(window);
      window.close = () => { window.hmCloses = (window.hmCloses || 0) + 1; close(); };
    });
    const quiet = async (expression) =>
      (await cdpB.send("Runtime.evaluate", { expression, returnByValue: true, userGesture: false, awaitPromise: true })).result.value;
    const hook = (name, ...args) => quiet(`Module.ccall(${JSON.stringify(name)}, "number", ${JSON.stringify(args.map(() => "number"))}, ${JSON.stringify(args)})`);
    const edge = (name, i) => quiet(`Module.ccall("hm_ui_edge", "number", ["string", "number"], [${JSON.stringify(name)}, ${i}])`);
    const centre = async (name) => [((await edge(name, 0)) + (await edge(name, 2))) / 2, ((await edge(name, 1)) + (await edge(name, 3))) / 2];
    const tapAt = async ([x, y], frames = 2) => {
      await cdpB.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
      await hook("hm_step", frames);
      await cdpB.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      await hook("hm_step", frames);
    };
    const back = async () => {
      await bp.goBack({ waitUntil: "commit" }).catch(() => null);
      for (let i = 0; i < 20 && (await quiet("window.hmPops || 0")) === 0; i++) await bp.waitForTimeout(50);
      await quiet("window.hmPops = 0");
      await hook("hm_step", 2);
    };
    const settle = () => bp.waitForTimeout(50);  // the lock's promises
    await bp.goto(url + "?manual=1&seed=5");
    for (let i = 0; i < 200 && (await quiet("window.hmFirstFrameMs === undefined")); i++) await bp.waitForTimeout(100);
    await quiet("window.addEventListener('popstate', () => { window.hmPops = (window.hmPops || 0) + 1; })");
    await hook("hm_step", 2);
    await settle();
    const loadState = await quiet("JSON.stringify(history.state)");
    check(loadState === "null", `the page adds no history entry before the player touches it (state ${loadState})`);
    check((await quiet("window.hmWakeHeld()")) === 1 && (await hook("hm_wake_wanted")) === 1, "a run keeps the screen on");
    await tapAt([195, 700], 16);
    const armed = await quiet("history.state && history.state.hmBack");
    await back();
    const opened = await hook("hm_quit_open");
    await back();
    const closed = (await hook("hm_quit_open")) === 0;
    check(armed === 2 && opened === 1 && closed && bp.url().includes("manual=1"),
          `after a touch the back gesture opens the quit dialog and a second one closes it (guards ${armed}, ` +
          `opened ${opened}, closed ${closed})`);
    // A touch arms the guards again; back, then the dialog's QUIT: the game pauses under the quit screen.
    await tapAt([195, 700], 16);
    const rearmed = await quiet("history.state && history.state.hmBack");
    await back();
    check(rearmed === 2 && (await hook("hm_quit_open")) === 1, `a touch after a back arms the guard again (${rearmed})`);
    await tapAt(await centre("DialogQuit"));
    await settle();
    const quitShown = (await hook("hm_quit_screen")) === 1 && (await quiet("!!document.getElementById('hm-quit')"));
    const framesAway = await hook("hm_frames");
    await bp.waitForTimeout(300);
    await bp.screenshot({ path: join(out, "quit-screen.png") });
    check(quitShown && (await hook("hm_quit_open")) === 0 && (await hook("hm_frames")) === framesAway &&
          (await quiet("window.hmCloses || 0")) === 0 &&
          (await quiet("window.hmWakeHeld()")) === 0 && bp.url().includes("manual=1"),
          "QUIT in a tab pauses the game under the quit screen (never asking a tab to close), lets the screen sleep, and stays on the page");
    const play = await quiet("(() => { const r = document.getElementById('hm-quit-play').getBoundingClientRect(); " +
                             "return [r.x + r.width / 2, r.y + r.height / 2]; })()");
    await cdpB.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: play[0], y: play[1] }] });
    await cdpB.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await bp.waitForTimeout(100);
    await hook("hm_step", 2);
    await settle();
    check((await hook("hm_quit_screen")) === 0 && !(await quiet("!!document.getElementById('hm-quit')")) &&
          (await hook("hm_state")) === 0 && (await quiet("window.hmWakeHeld()")) === 1,
          "the quit screen's PLAY gives the run back, and the screen is kept on again");
    // Hidden, the browser drops the lock; shown again mid-run, the page asks for it again.
    const setHidden = (hidden) => quiet(`(() => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => ${hidden} });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "${hidden ? "hidden" : "visible"}" });
      document.dispatchEvent(new Event("visibilitychange"));
    })()`);
    await setHidden(true);
    await settle();
    const droppedHidden = await quiet("window.hmWakeHeld()");
    await setHidden(false);
    await settle();
    check(droppedHidden === 0 && (await quiet("window.hmWakeHeld()")) === 1, "the screen lock is taken again when the page is shown");
    await hook("hm_end_run");
    await hook("hm_step", 150);
    await settle();
    check((await hook("hm_state")) === 2 && (await quiet("window.hmWakeHeld()")) === 0, "the menu lets the screen sleep");
    // The hint names the phone's back, not a key it does not have.
    const hintText = await quiet("Module.ccall('hm_ui_text', 'string', ['string'], ['Hint'])");
    check(hintText === "BACK: QUIT OR START OVER", `a phone's menu names its back gesture (${JSON.stringify(hintText)})`);
    // Turned sideways (844 x 390): the menu's column and the quit dialog lie on the screen.
    await bp.setViewportSize({ width: 844, height: 390 });
    await bp.waitForTimeout(200);
    await hook("hm_step", 30);
    const inside = async (name) => {
      const e = [await edge(name, 0), await edge(name, 1), await edge(name, 2), await edge(name, 3)];
      return { name, e: e.map(Math.round), ok: e[0] >= -0.5 && e[1] >= -0.5 && e[2] <= 844.5 && e[3] <= 390.5 && e[2] > e[0] };
    };
    const column = await inside("MenuContent"), playButton = await inside("Play");
    await bp.screenshot({ path: join(out, "landscape-menu.png") });
    await tapAt([30, 30]);  // a touch beside the column arms the guard
    await back();
    const dialog = await inside("QuitBox");
    await back();
    check(column.ok && playButton.ok && dialog.ok,
          `the landscape menu and quit dialog fit 844 x 390 (${JSON.stringify([column, playButton, dialog])})`);
    // The manifest: an orientation, and a plain and a maskable icon, each a PNG of its stated size.
    const manifest = await (await fetch(url + "manifest.webmanifest")).json();
    const icons = [];
    for (const icon of manifest.icons || []) {
      const bytes = Buffer.from(await (await fetch(url + icon.src)).arrayBuffer());
      const png = bytes.subarray(1, 4).toString() === "PNG";
      const size = png ? `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}` : "none";
      icons.push({ purpose: icon.purpose, ok: png && size === icon.sizes });
    }
    check(["portrait", "landscape", "any", "natural"].some((o) => manifest.orientation && manifest.orientation.startsWith(o)) &&
          icons.every((i) => i.ok) && icons.some((i) => i.purpose === "any") && icons.some((i) => i.purpose === "maskable"),
          `the manifest states the orientation (${manifest.orientation}) and lists a plain and a maskable icon (${JSON.stringify(icons)})`);
    check(!issues.includes("NavigationEntryMarkedSkippable"), `Chrome marks no history entry skippable (${issues.join(", ") || "no issues"})`);
    check(noise.length === 0, `the console stays quiet: no warnings or errors (${noise.slice(0, 3).join(" | ")})`);
    await bp.close();
  }

  // 2c. An installed app (display mode standalone, stood in for: headless Chromium has no app window):
  //     QUIT closes the window, and should the window stay, the same quit screen is there.
  {
    const ap = await context.newPage();
    await ap.addInitScript(() => {
      const media = window.matchMedia.bind(window);
      window.matchMedia = (q) => (q === "(display-mode: standalone)" ? { matches: true, media: q } : media(q));
      window.close = () => { window.hmCloses = (window.hmCloses || 0) + 1; };
    });
    await open(ap, "?manual=1&seed=5");
    await call(ap, "hm_step", 2);
    await ap.keyboard.press("Escape");
    await call(ap, "hm_step", 2);
    const r = await ap.evaluate(() => [0, 1, 2, 3].map((i) => Module.ccall("hm_ui_edge", "number", ["string", "number"], ["DialogQuit", i])));
    await ap.touchscreen.tap((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    await call(ap, "hm_step", 2);
    check((await ap.evaluate(() => window.hmCloses || 0)) === 1 && (await call(ap, "hm_quit_screen")) === 1,
          "QUIT in an installed app closes its window, the quit screen behind");
    await ap.close();
  }

  // 2d. A desktop browser, with a mouse and so a keyboard: the hint keeps naming Escape.
  {
    const desk = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const dp = await desk.newPage();
    await open(dp, "?manual=1&seed=5");
    await call(dp, "hm_step", 2);
    const text = await dp.evaluate(() => Module.ccall("hm_ui_text", "string", ["string"], ["Hint"]));
    check(text === "ESC: QUIT OR START OVER", `a desktop's menu names Escape (${JSON.stringify(text)})`);
    await desk.close();
  }

  // Frame time on software WebGL: 120 fixed frames, with a pixel read so the GPU side is counted too.
  figures.frameMs = await page.evaluate(() => {
    const t0 = performance.now();
    Module.ccall("hm_step", "number", ["number"], [120]);
    const gl = Module.canvas.getContext("webgl");
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
    return Math.round((performance.now() - t0) / 120 * 100) / 100;
  });
  await page.screenshot({ path: join(out, "web.png") });

  // 3. The run ends and the menu stores the best. Batches are held back here, so the change waits in
  //    memory; hiding the page must copy it to IndexedDB at once, and a tab closed then keeps it.
  await call(page, "hm_batch_ms", 1e9);
  check((await call(page, "hm_state")) === 0, "the run is still on before it is ended");
  await call(page, "hm_end_run");
  await call(page, "hm_step", 150);
  check((await call(page, "hm_state")) === 2, "the menu is up after the run");
  const best = await call(page, "hm_best");
  check(best === afterClick && best > 0, `the best score is the run's (${best})`);
  check((await call(page, "hm_saved")) === 0, "the change waits for its batch");
  await page.evaluate(() => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  let hidden = true;
  try {
    await page.waitForFunction(() => Module.ccall("hm_saved", "number", [], []) === 1, null, { timeout: 5000 });
  } catch { hidden = false; }
  check(hidden, "hiding the page copies the data folder to IndexedDB at once");
  await page.close();
  page = await context.newPage();
  watch(page);
  await page.bringToFront();
  await open(page, "?manual=1&seed=6");
  check((await call(page, "hm_best")) === best, `a closed tab keeps the best score (${await call(page, "hm_best")})`);

  // 4. Without a hide, a batch copies within its interval; a reload then keeps what it copied.
  const copies = await call(page, "hm_copies");
  await call(page, "hm_end_run");
  await call(page, "hm_step", 150);
  // The batch timer runs in frames (the game writes only in frames): keep frames coming while waiting.
  let batched = false;
  for (let i = 0; i < 50 && !batched; i++) {
    await call(page, "hm_step", 1);
    batched = (await call(page, "hm_copies")) > copies && (await call(page, "hm_saved")) === 1;
    if (!batched) await page.waitForTimeout(100);
  }
  check(batched, "a batch copies the change without a hide");
  await open(page, "?manual=1&seed=7");
  check((await call(page, "hm_best")) === best, "a reload keeps the best score");

  // 4b. The shop: the bonus (the A key, over the menu) gives ten boxes and a thousand coins, counted in one
  //     a frame; hiding the page saves the boxes and copies them at once; a reload keeps boxes and balance.
  await call(page, "hm_end_run");
  await call(page, "hm_step", 150);
  const boxes = await call(page, "hm_boxes"), coins = await call(page, "hm_coins");
  await page.keyboard.press("KeyA");
  await call(page, "hm_step", 1200);
  const boxesAfter = await call(page, "hm_boxes"), coinsAfter = await call(page, "hm_coins");
  check(boxes > 0 && boxesAfter === boxes + 10 && coinsAfter === coins + 1000,
        `the bonus adds ten boxes and a thousand coins (${boxes} -> ${boxesAfter}, ${coins} -> ${coinsAfter})`);
  await call(page, "hm_batch_ms", 1e9);
  await page.evaluate(() => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  let shopSaved = true;
  try {
    await page.waitForFunction(() => Module.ccall("hm_saved", "number", [], []) === 1, null, { timeout: 5000 });
  } catch { shopSaved = false; }
  await open(page, "?manual=1&seed=8");
  await call(page, "hm_step", 2);
  check(shopSaved && (await call(page, "hm_boxes")) === boxesAfter && (await call(page, "hm_coins")) === coinsAfter,
        `a reload keeps the shop's boxes and balance (${await call(page, "hm_boxes")}, ${await call(page, "hm_coins")})`);
  figures.coinsKept = await call(page, "hm_coins");

  // 4c. Nothing is lost to a reload at once, with no hide first: each frame's changes are written to
  //     IndexedDB in a transaction of their own (batches are not held back here).
  await call(page, "hm_batch_ms", 0);
  {
    const coins0 = await call(page, "hm_coins");
    const painted = await call(page, "hm_shop_paint", 1);
    await call(page, "hm_step", 1);
    await page.reload();
    await page.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 20000 });
    await call(page, "hm_step", 30);  // the carousel is built one box a frame
    check(painted === 1 && (await call(page, "hm_shop_painted", 1)) === 1 && (await call(page, "hm_coins")) === coins0 - 255,
          `a paint survives a reload at once, with its price (${painted}, ${await call(page, "hm_shop_painted", 1)}, ` +
          `${coins0} -> ${await call(page, "hm_coins")})`);
    const boxes0 = await call(page, "hm_boxes"), coins1 = await call(page, "hm_coins");
    await call(page, "hm_shop_bonus");  // ten boxes, and a thousand coins counting
    await call(page, "hm_step", 40);    // mid-count
    await page.reload();
    await page.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 20000 });
    await call(page, "hm_step", 30);
    check((await call(page, "hm_boxes")) === boxes0 + 10 && (await call(page, "hm_coins")) === coins1 + 1000,
          `the bonus and coins still counting survive a reload at once (${boxes0} -> ${await call(page, "hm_boxes")}, ` +
          `${coins1} -> ${await call(page, "hm_coins")})`);
  }

  // 4d. A second tab is told the game is open elsewhere and writes nothing.
  {
    const second = await context.newPage();
    await second.goto(url + "?manual=1&seed=9");
    await second.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 20000 });
    await call(second, "hm_step", 30);
    const owner = await call(second, "hm_storage_owner");
    const told = await second.evaluate(() => !!document.getElementById("elsewhere"));
    const paintedThere = await call(second, "hm_shop_paint", 2);
    await call(second, "hm_step", 5);
    await second.close();
    await page.reload();
    await page.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 20000 });
    await call(page, "hm_step", 30);
    check(owner === 0 && told && paintedThere === 1 && (await call(page, "hm_shop_painted", 2)) === 0 &&
          (await call(page, "hm_storage_owner")) === 1,
          `a second tab is told it saves nothing, and nothing it does is kept (${owner}, ${told}, ${paintedThere})`);
  }

  // 5. Browser services. The record's share: the share sheet where it takes files, else a download of
  //    the captured PNG (desktop Chromium has no share sheet for files).
  const [download] = await Promise.all([
    page.waitForEvent("download", { timeout: 5000 }).catch(() => null),
    page.evaluate(() => Module.ccall("hm_share_capture", null, ["string"], ["/hollowmere/data/record"])),
  ]);
  let pngOk = false;
  if (download) {
    const path = join(out, "record.png");
    await download.saveAs(path);
    const head = (await readFile(path)).subarray(0, 8);
    pngOk = head.equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  }
  check(pngOk && download.suggestedFilename() === "record.png" && (await call(page, "hm_share_result")) === 1,
        "sharing the record falls back to downloading the PNG");
  //    Videos through the ad-break API, from the local provider: a rewarded one offered, shown, viewed;
  //    one skipped; an interstitial one.
  const ad = async (kind, next) => {
    if (next) await page.evaluate((n) => { window.hmLocalAds.next = n; }, next);
    // Long enough to be seen playing on a loaded machine, whose page may draw only a few frames a second.
    await page.evaluate(() => { window.hmLocalAds.playMs = 1500; });
    if (kind === 0) {
      await call(page, "hm_ad_request", 0);
      await page.waitForFunction(() => Module.ccall("hm_ad_ready", "number", ["number"], [0]) === 1, null, { timeout: 10000 });
    }
    const shown = await call(page, "hm_ad_show", kind);
    const playing = await page.waitForFunction(() => Module.ccall("hm_ad_playing", "number", [], []) === 1, null, { timeout: 10000 })
      .then(() => true, () => false);
    await page.waitForFunction(() => Module.ccall("hm_ad_playing", "number", [], []) === 0, null, { timeout: 10000 });
    await page.waitForTimeout(50);
    return { shown: shown === 1, playing, result: await call(page, "hm_ad_result") };
  };
  const viewed = await ad(0);
  check(viewed.shown && viewed.playing && viewed.result === 0, `a rewarded video plays and finishes (${JSON.stringify(viewed)})`);
  const skipped = await ad(0, "dismissed");
  check(skipped.shown && skipped.result === 1, `a dismissed rewarded video is skipped (${JSON.stringify(skipped)})`);
  check((await call(page, "hm_ad_ready", 0)) === 0, "no rewarded video is ready before the next request");
  const interstitial = await ad(1);
  check(interstitial.shown && interstitial.playing && interstitial.result === 0, "an interstitial video plays");

  // 6. Offline: no server, no network; the service worker's copy starts the game.
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
  server.close();
  for (const s of sockets) s.destroy();
  await context.setOffline(true);
  try {
    const offlineMs = await open(page, "?manual=1&seed=8");
    check(offlineMs > 0 && (await call(page, "hm_state")) === 0, "the page starts offline after the first load");
    figures.offlineFirstFrameMs = Math.round(offlineMs);
  } catch (e) {
    check(false, `the page starts offline after the first load (${e.message.split("\n")[0]})`);
  }
  await context.setOffline(false);

  // 6b. A new build is found on the next load; it waits through a run and takes over in the menu, and the
  //     saves stay. The new build is this one with its page and its worker's version changed.
  {
    const upd = join(out, "site-update");
    await rm(upd, { recursive: true, force: true });
    await cp(site, upd, { recursive: true });
    const host = await serve(upd, 0);
    const ctxU = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
    const up = await ctxU.newPage();
    await up.goto(host.url + "?manual=1&seed=12");
    await up.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 20000 });
    await up.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });
    await call(up, "hm_end_run");
    await call(up, "hm_step", 150);
    await up.keyboard.press("KeyI");  // a thousand coins, so there is a save to keep
    await call(up, "hm_step", 2);
    const coinsBefore = await call(up, "hm_coins");
    await up.waitForFunction(() => Module.ccall("hm_saved", "number", [], []) === 1, null, { timeout: 10000 });
    const page2 = (await readFile(join(upd, "index.html"), "utf8")).replace("</body>", "<!-- build 2 -->\n</body>");
    await writeFile(join(upd, "index.html"), page2);
    const sw2 = (await readFile(join(upd, "sw.js"), "utf8")).replace(/const VERSION = "([^"]*)"/, 'const VERSION = "$1-2"');
    await writeFile(join(upd, "sw.js"), sw2);
    for (const f of ["index.html", "sw.js"]) for (const z of [".gz", ".br"]) await rm(join(upd, f + z), { force: true });
    await up.reload();
    await up.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 20000 });
    const found = await up.waitForFunction(() => window.hmWorker && window.hmWorker.waiting !== null, null, { timeout: 20000 })
      .then(() => true, () => false);
    await up.waitForTimeout(1500);  // three of the page's looks at the game, all mid-run
    const keptMidRun = !(await up.content()).includes("build 2") && (await call(up, "hm_state")) === 0;
    await call(up, "hm_end_run");
    await call(up, "hm_step", 150);
    const tookOver = await up.waitForFunction(() => document.documentElement.innerHTML.includes("build 2"), null, { timeout: 20000 })
      .then(() => true, () => false);
    if (tookOver) await up.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 20000 });
    await call(up, "hm_step", 2);
    const coinsAfter = await call(up, "hm_coins");
    check(found && keptMidRun && tookOver && coinsAfter === coinsBefore && coinsBefore >= 1000,
          `a new build is found, waits through a run and takes over in the menu with the saves kept ` +
          `(found ${found}, waited ${keptMidRun}, took over ${tookOver}, coins ${coinsBefore} -> ${coinsAfter})`);
    await ctxU.close();
    host.server.close();
  }

  // 7. A run recorded natively plays to the same result in the browser.
  if (replayFile && nativeJson) {
    const again = await serve(site, 0);
    const rp = await context.newPage();
    await rp.goto(again.url + "?replay=1");
    await rp.waitForFunction(() => window.hmRuntimeReady === true, null, { timeout: 20000 });
    const bytes = [...(await readFile(replayFile))];
    const web = await rp.evaluate((b) => {
      Module.FS.writeFile("/run.replay", new Uint8Array(b));
      return Module.ccall("hm_replay", "string", ["string"], ["/run.replay"]);
    }, bytes);
    const native = JSON.parse((await readFile(nativeJson, "utf8")).trim().split("\n").pop());
    const w = JSON.parse(web);
    figures.replay = { score: w.score, hash: w.hash, nativeScore: native.score, nativeHash: native.hash };
    check(w.score === native.score && w.hash === native.hash && w.frames === native.frames,
          `a native replay plays to the same score and hash (${w.score} ${w.hash} / ${native.score} ${native.hash})`);
    again.server.close();
  }

  // 8. A score server: the page signs in, records each run, and the server replays the run it sends.
  if (scoresBinary) {
    const scoresSite = join(out, "site-scores");
    await rm(scoresSite, { recursive: true, force: true });
    await cp(site, scoresSite, { recursive: true });
    const host = await serve(scoresSite, 0);
    const origin = new URL(host.url).origin;
    const dataDir = await mkdtemp(join(tmpdir(), "hm-web-scores-"));
    const startScores = async (port) => {
      // The page's frames run far ahead of the clock here, and a run may be no longer than the time since
      // its ticket: the slack lets these runs through (the check has tests of its own).
      const proc = spawn(scoresBinary, ["--port", String(port), "--data-dir", dataDir, "--cors-origin", origin,
                                        "--ticket-slack", "3600"],
                         { stdio: ["ignore", "pipe", "inherit"] });
      const api = await new Promise((resolve, reject) => {
        let text = "";
        proc.stdout.on("data", (d) => {
          text += d;
          const m = text.match(/"listening":"([^"]+)"/);
          if (m) resolve(m[1]);
        });
        proc.on("exit", (code) => reject(new Error(`the score server exited (${code})`)));
      });
      return { proc, api };
    };
    let { proc, api } = await startScores(0);
    try {
      const player = "WebPlayer";
      await writeFile(join(scoresSite, "scores.js"), `window.hmScores = ${JSON.stringify({ server: api, player })};\n`);
      const sp = await context.newPage();
      const scoreLogs = [];
      sp.on("console", (m) => { scoreLogs.push(m.text()); logs.push(m.text()); });
      // The first visit signs in and fetches tickets; its own first run began before they came, so the
      // page is opened again to play on one (a run on none would never be sent, and the checks below
      // would find nothing accepted).
      await sp.goto(host.url + "?manual=1&seed=11");
      await sp.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 20000 });
      let held = 0;
      for (let i = 0; i < 100; i++) {
        await call(sp, "hm_step", 1);
        held = await call(sp, "hm_scores_tickets");
        if (held >= 4 && (await call(sp, "hm_scores_in_flight")) === 0 && (await call(sp, "hm_saved")) === 1) break;
        await sp.waitForTimeout(100);
      }
      check(held >= 4, `the page fetched tickets ahead (${held})`);
      await sp.goto(host.url + "?manual=1&seed=11");
      await sp.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 20000 });
      const playToEnd = async (p) => {
        const cdpP = await context.newCDPSession(p);
        const touchP = (type) => cdpP.send("Input.dispatchTouchEvent", {
          type, touchPoints: type === "touchEnd" ? [] : [{ x: 195, y: 500 }],
        });
        // Hops as above until the run ends by itself: long presses leap too far sooner or later.
        let taps = 0;
        for (; taps < 60 && (await call(p, "hm_state")) === 0; taps++) {
          await touchP("touchStart");
          await call(p, "hm_step", taps < 5 ? 16 : 40);
          await touchP("touchEnd");
          await call(p, "hm_step", 90);
        }
        return taps;
      };
      const taps = await playToEnd(sp);
      const played = await call(sp, "hm_score");
      check((await call(sp, "hm_state")) !== 0, `the run ends by itself (${taps} taps, score ${played})`);
      // Frames keep coming while the answers travel (results reach the game in frames).
      let accepted = 0;
      for (let i = 0; i < 100; i++) {
        await call(sp, "hm_step", 1);
        accepted = await call(sp, "hm_scores_accepted");
        if (accepted >= 1 && (await call(sp, "hm_scores_in_flight")) === 0) break;
        await sp.waitForTimeout(100);
      }
      const board = await (await fetch(`${api}/v1/leaderboards/classic?limit=10`)).json();
      const entry = (board.entries || []).find((e) => e.name === player);
      figures.scoresServer = { played, accepted, board: entry ? entry.score : null };
      check(accepted === 1 && (await call(sp, "hm_scores_queued")) === 0, `the server accepted the page's run (${accepted})`);
      check(entry !== undefined && entry.score === played && played > 0,
            `the leaderboard holds the run at the replayed score (${entry ? entry.score : "none"} / ${played})`);
      const token = await sp.evaluate(() => {
        try { return new TextDecoder().decode(Module.FS.readFile("/hollowmere/data/scores-token")).trim(); } catch { return ""; }
      });
      check(/^[0-9a-f]{64}$/.test(token) && !scoreLogs.some((l) => l.includes(token)),
            "the token is kept in the data folder and never logged");

      // With the server gone the next run waits in the data folder; once the server is back, a reload sends it.
      const port = new URL(api).port;
      proc.kill();
      await new Promise((r) => proc.once("exit", r));
      await sp.goto(host.url + "?manual=1&seed=12");
      await sp.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 20000 });
      await playToEnd(sp);
      const offlineScore = await call(sp, "hm_score");
      let waiting = -1;
      for (let i = 0; i < 100; i++) {
        await call(sp, "hm_step", 1);
        waiting = await call(sp, "hm_scores_queued");
        if (waiting === 1 && (await call(sp, "hm_scores_in_flight")) === 0 && (await call(sp, "hm_saved")) === 1) break;
        await sp.waitForTimeout(100);
      }
      check(waiting === 1 && (await call(sp, "hm_scores_accepted")) === 0, `a run made without the server waits in the queue (${waiting})`);
      ({ proc, api } = await startScores(port));
      scoreLogs.length = 0;
      await sp.goto(host.url + "?manual=1&seed=13");
      await sp.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 20000 });
      let resent = 0;
      for (let i = 0; i < 100; i++) {
        await call(sp, "hm_step", 1);
        resent = await call(sp, "hm_scores_accepted");
        if (resent >= 1 && (await call(sp, "hm_scores_in_flight")) === 0) break;
        await sp.waitForTimeout(100);
      }
      const best = await (await fetch(`${api}/v1/players/${player}/best?mode=classic`)).json();
      check(resent === 1 && (await call(sp, "hm_scores_queued")) === 0 &&
            scoreLogs.some((l) => l.includes(`accepted, score ${offlineScore},`)) && best.score === Math.max(played, offlineScore),
            `a reload sends the queued run once the server is back (${resent}, score ${offlineScore}, best ${best.score})`);
      await sp.close();
    } finally {
      proc.kill();
      host.server.close();
      await rm(dataDir, { recursive: true, force: true });
    }
  }
  if (failures.length) console.log(logs.slice(-20).join("\n"));
} finally {
  await browser.close();
  server.close();
}
console.log(JSON.stringify(figures));
process.exit(failures.length ? 1 : 0);
