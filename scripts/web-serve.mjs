// A static file server for the web build, on 127.0.0.1 only, serving it as a real host should:
// - the precompressed copy (name.br, name.gz) that the browser accepts, with Vary: Accept-Encoding;
// - files whose names carry their content hash (hollowmere.<hash>.js/.wasm) cached for a year, immutable;
// - everything else (the page, the worker, the manifest, the small scripts, the icons) revalidated on each
//   use, through ETag and Last-Modified answered with 304.
//   node scripts/web-serve.mjs DIR [PORT]     (PORT 0: any free port) prints the address it serves on
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { pathToFileURL } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",  // needed for streaming compilation
  ".data": "application/octet-stream",
  ".webmanifest": "application/manifest+json",
  ".json": "application/json",
  ".png": "image/png",
};
const HASHED = /^hollowmere\.[0-9a-f]{12}\.[a-z]+$/;

async function fileOrNull(path) {
  try {
    const info = await stat(path);
    return info.isFile() ? info : null;
  } catch {
    return null;
  }
}

/// Serves `dir`; resolves to { server, url, sent } once listening. `sent` lists every answer as
/// { path, status, bytes, encoding }, for tests that count what a visit moved.
export function serve(dir, port = 0) {
  const root = resolve(dir);
  const sent = [];
  const note = (entry) => { if (sent.length < 10000) sent.push(entry); };  // bounded for a long-running server
  const server = createServer(async (req, res) => {
    let path = "";
    try {
      path = decodeURIComponent(new URL(req.url, "http://x").pathname);
      if (path.endsWith("/")) path += "index.html";
      const file = normalize(join(root, path));
      if (file !== root && !file.startsWith(root + sep)) throw Object.assign(new Error("outside"), { code: "ENOENT" });
      const info = await fileOrNull(file);
      if (!info) throw Object.assign(new Error("not a file"), { code: "ENOENT" });
      const accepts = String(req.headers["accept-encoding"] || "");
      let body = file, encoding = null;
      for (const [ext, name] of [[".br", "br"], [".gz", "gzip"]]) {
        // A copy older than its file (the file edited after the build) is not the file any more.
        const copy = new RegExp(`\\b${name}\\b`).test(accepts) ? await fileOrNull(file + ext) : null;
        if (copy && copy.mtimeMs >= info.mtimeMs) {
          body = file + ext;
          encoding = name;
          break;
        }
      }
      const tag = `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}${encoding ? "-" + encoding : ""}"`;
      const headers = {
        "Content-Type": TYPES[extname(file)] || "application/octet-stream",
        "Cache-Control": HASHED.test(path.slice(path.lastIndexOf("/") + 1))
          ? "public, max-age=31536000, immutable" : "no-cache",
        "ETag": tag,
        "Last-Modified": info.mtime.toUTCString(),
        "Vary": "Accept-Encoding",
      };
      if (encoding) headers["Content-Encoding"] = encoding;
      const match = req.headers["if-none-match"];
      const since = req.headers["if-modified-since"];
      if (match ? match.split(/\s*,\s*/).includes(tag) : since && Date.parse(since) >= Math.floor(info.mtimeMs / 1000) * 1000) {
        res.writeHead(304, headers);
        res.end();
        note({ path, status: 304, bytes: 0, encoding });
        return;
      }
      const data = await readFile(body);
      headers["Content-Length"] = data.length;
      res.writeHead(200, headers);
      res.end(req.method === "HEAD" ? undefined : data);
      note({ path, status: 200, bytes: req.method === "HEAD" ? 0 : data.length, encoding });
    } catch (e) {
      const status = e.code === "ENOENT" ? 404 : 500;
      res.writeHead(status, { "Content-Type": "text/plain" });
      res.end(status === 404 ? "not found\n" : "error\n");
      note({ path, status, bytes: 0, encoding: null });
    }
  });
  return new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => ok({ server, url: `http://127.0.0.1:${server.address().port}/`, sent }));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error("usage: node scripts/web-serve.mjs DIR [PORT]");
    process.exit(2);
  }
  serve(dir, Number(port ?? 8080)).then(
    ({ url }) => console.log(`Hollowmere for the web: ${url}  (Ctrl-C stops)`),
    (e) => { console.error(`web-serve: ${e.message}`); process.exit(1); });
}
