// Measures the static export: the largest first-load JavaScript of any page (the gzip size of every script
// its HTML loads) and the number of files. Prints `bench <name> <value> <unit>` lines.
import { readFileSync, readdirSync, statSync } from "node:fs";
import path from "node:path";
import { gzipSync } from "node:zlib";

const out = path.resolve(process.argv[2] ?? "out");

function walk(dir) {
  return readdirSync(dir).flatMap((name) => {
    const full = path.join(dir, name);
    return statSync(full).isDirectory() ? walk(full) : [full];
  });
}

const files = walk(out);
const gzipCache = new Map();
function gzipSize(file) {
  if (!gzipCache.has(file)) gzipCache.set(file, gzipSync(readFileSync(file), { level: 9 }).length);
  return gzipCache.get(file);
}

let max = { bytes: 0, page: "" };
for (const html of files.filter((f) => f.endsWith(".html"))) {
  const text = readFileSync(html, "utf8");
  // Scripts marked noModule (legacy polyfills) are skipped: browsers with module support never load them.
  const tags = [...text.matchAll(/<script\b[^>]*>/g)].map((m) => m[0]).filter((tag) => !/\bnoModule\b/i.test(tag));
  const srcs = new Set(tags.map((tag) => /\bsrc="([^"]+\.js)"/.exec(tag)?.[1]).filter(Boolean));
  let bytes = 0;
  for (const src of srcs) {
    if (!src.startsWith("/")) continue;
    const file = path.join(out, src.split("?")[0]);
    bytes += gzipSize(file);
  }
  if (bytes > max.bytes) max = { bytes, page: path.relative(out, html) };
}

console.error(`largest first load: ${max.page}`);
console.log(`bench ui.first_load_js.max_kb ${(max.bytes / 1024).toFixed(1)} KiB`);
console.log(`bench ui.export.files ${files.length} files`);
