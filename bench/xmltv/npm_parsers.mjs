// Parses an XMLTV file (plain or gzip) with one of the npm guide parsers and
// prints how many programmes it returned. Usage: node npm_parsers.mjs
// iptv-xmltv|epg-parser MODULES_DIR FILE
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { gunzipSync } from "node:zlib";
import path from "node:path";

const [which, modulesDir, file] = process.argv.slice(2);
const require = createRequire(path.resolve(modulesDir, "package.json"));
let data = readFileSync(file);
if (data[0] === 0x1f && data[1] === 0x8b) data = gunzipSync(data);
const text = data.toString("utf8");
data = null;

let count;
if (which === "iptv-xmltv") {
  const { parseXmltv } = require("@iptv/xmltv");
  count = parseXmltv(text).programmes.length;
} else if (which === "epg-parser") {
  const parser = require("epg-parser");
  count = parser.parse(text).programs.length;
} else {
  throw new Error(`unknown parser ${which}`);
}
console.log(JSON.stringify({ programmes: count }));
