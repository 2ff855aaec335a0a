// Writes a gzip and a brotli copy beside every file of the web build that compression helps (not the
// PNGs, nor scores.js, which a host may edit after the build), at the highest levels, since it runs once
// per build and not per request; prints each file's sizes (raw, gzip, brotli) and their sums as one JSON
// line.
//   node scripts/web-compress.mjs SITE_DIR
import { readdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const site = process.argv[2];
if (!site) {
  console.error("usage: node scripts/web-compress.mjs SITE_DIR");
  process.exit(2);
}
const sizes = {};
const total = { raw: 0, gzip: 0, brotli: 0 };
for (const name of (await readdir(site)).sort()) {
  if (/\.(gz|br)$/.test(name)) continue;
  const body = await readFile(join(site, name));
  let gz = body.length, br = body.length;
  if (!name.endsWith(".png") && name !== "scores.js") {
    const gzBody = gzipSync(body, { level: 9 });
    const brBody = brotliCompressSync(body, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: body.length },
    });
    await writeFile(join(site, name + ".gz"), gzBody);
    await writeFile(join(site, name + ".br"), brBody);
    gz = gzBody.length;
    br = brBody.length;
  }
  sizes[name] = { raw: body.length, gzip: gz, brotli: br };
  total.raw += body.length;
  total.gzip += gz;
  total.brotli += br;
}
console.log(JSON.stringify({ webFiles: sizes, webTotal: total }));
