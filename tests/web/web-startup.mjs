// How soon the web build shows its first frame, in the browser test's headless Chromium (software WebGL),
// served as web-serve.mjs serves it:
//   - cold: a fresh profile each time (no HTTP cache, no service worker); target at most 300 ms;
//   - warm: a reload in a profile that has loaded the page once (its cache and its worker); target 200 ms;
//   - slow: a fresh profile on a 1.6 Mbit/s link with 150 ms of latency (the DevTools protocol's network
//     emulation); target 3 s, with the page's progress bar moving until then.
// The time is the page's own (performance.now() when the first frame is drawn, from the navigation's
// start). Prints each run and one JSON line of the medians; exits 1 only when the page does not start or
// the progress bar does not show the load, never on a time (a loaded machine is slow, not broken).
//   node tests/web/web-startup.mjs SITE_DIR [--runs N] [--shot FILE]
import { chromium } from "playwright-core";
import { serve } from "../../scripts/web-serve.mjs";

const argv = process.argv.slice(2);
let site = argv[0];
let runs = 7, shot = "";
for (let i = 1; i < argv.length; ++i) {
  if (argv[i] === "--runs" && i + 1 < argv.length) runs = Math.max(1, Number(argv[++i]) || 1);
  else if (argv[i] === "--shot" && i + 1 < argv.length) shot = argv[++i];
  else site = undefined;
}
if (!site) {
  console.error("usage: node tests/web/web-startup.mjs SITE_DIR [--runs N] [--shot FILE]");
  process.exit(2);
}

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const failures = [];
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const { server, url } = await serve(site, 0);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
         "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const firstFrame = async (page) => {
  await page.waitForFunction(() => window.hmFirstFrameMs !== undefined, null, { timeout: 30000, polling: 20 });
  return page.evaluate(() => window.hmFirstFrameMs);
};
const figures = { cold: [], warm: [], slow: [] };
try {
  // One untimed load first, so the browser's own start-up (its processes, the GPU process's shader
  // compiler) is not counted in the first cold run.
  {
    const ctx = await browser.newContext(phone);
    const p = await ctx.newPage();
    await p.goto(url + "?manual=1&seed=5");
    await firstFrame(p);
    await ctx.close();
  }
  for (let r = 0; r < runs; ++r) {
    const ctx = await browser.newContext(phone);
    const p = await ctx.newPage();
    await p.goto(url + "?manual=1&seed=5");
    figures.cold.push(await firstFrame(p));
    // Warm: the worker has its copy, the HTTP cache the hashed files.
    await p.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });
    await p.reload();
    figures.warm.push(await firstFrame(p));
    await ctx.close();
  }
  // The slow link: three runs, each in a fresh profile; the progress bar is sampled as the load goes.
  for (let r = 0; r < 3; ++r) {
    const ctx = await browser.newContext(phone);
    const p = await ctx.newPage();
    const cdp = await ctx.newCDPSession(p);
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8,
    });
    const seen = [];
    const sample = setInterval(() => {
      p.evaluate(() => {
        const bar = document.getElementById("progress-fill");
        return bar ? parseFloat(bar.style.width) || 0 : -1;
      }).then((v) => seen.push(v), () => {});
    }, 100);
    let shotTaken = false;
    const navigated = p.goto(url + "?manual=1&seed=5");
    if (r === 0 && shot) {
      // Midway: the bar part filled.
      await p.waitForFunction(() => {
        const bar = document.getElementById("progress-fill");
        return bar && parseFloat(bar.style.width) >= 40;
      }, null, { timeout: 20000, polling: 20 }).then(async () => {
        await p.screenshot({ path: shot, scale: "css" });  // one pixel a CSS pixel: small enough for the docs
        shotTaken = true;
      }, () => {});
    }
    await navigated;
    const ms = await firstFrame(p);
    clearInterval(sample);
    figures.slow.push(ms);
    const during = seen.filter((v) => v >= 0);
    const rising = during.some((v) => v > 0 && v < 100);
    const gone = await p.evaluate(() => !document.getElementById("progress"));
    if (!rising) failures.push(`the progress bar shows the load (seen: ${during.join(" ")})`);
    if (!gone) failures.push("the progress bar is gone once the game is drawn");
    if (r === 0 && shot && !shotTaken) failures.push("a screenshot of the progress bar midway");
    await ctx.close();
  }
} catch (e) {
  failures.push(`the page starts (${e.message.split("\n")[0]})`);
} finally {
  await browser.close();
  server.close();
}
const row = (name, v) => console.log(`${name.padEnd(28)} ${v.map((x) => x.toFixed(0).padStart(5)).join(" ")}` +
  (v.length ? `   median ${median(v).toFixed(0)} ms (${Math.min(...v).toFixed(0)}-${Math.max(...v).toFixed(0)})` : ""));
console.log("web first frame, ms from the navigation's start");
row("cold (fresh profile)", figures.cold);
row("warm (reload)", figures.warm);
row("1.6 Mbit/s, 150 ms latency", figures.slow);
const out = {};
for (const k of Object.keys(figures)) if (figures[k].length) out[`${k}FirstFrameMs`] = Math.round(median(figures[k]));
out.targetsMs = { cold: 300, warm: 200, slow: 3000 };
console.log(JSON.stringify(out));
for (const f of failures) console.log(`FAIL ${f}`);
process.exit(failures.length ? 1 : 0);
