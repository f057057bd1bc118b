// The save format's peer in tests: the platform's own binary serializer,
// driven by our interop tests and benchmark.
//
//   StowPeer.exe check FILE     prints the dictionary in FILE, one line per
//                               entry (key, type, exact value), sorted by key,
//                               then "roundtrip<TAB>same" if serializing it
//                               again gives the very same bytes
//   StowPeer.exe fixtures DIR   writes DIR/<name>.bin and DIR/<name>.txt (the
//                               lines check would print) for every fixture
//   StowPeer.exe bench N        times N encodes and decodes of the default save
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

static class StowPeer {
    static string Escape(string s) {
        return s.Replace("\\", "\\\\").Replace("\t", "\\t").Replace("\r", "\\r").Replace("\n", "\\n");
    }

    static string Exact(object v) {
        if (v == null) return "null";
        var inv = CultureInfo.InvariantCulture;
        if (v is bool) return (bool)v ? "True" : "False";
        if (v is float) return "0x" + BitConverter.ToInt32(BitConverter.GetBytes((float)v), 0).ToString("x8");
        if (v is double) return "0x" + BitConverter.DoubleToInt64Bits((double)v).ToString("x16");
        if (v is char) return "U+" + ((int)(char)v).ToString("X4");
        if (v is DateTime) { var d = (DateTime)v; return d.Ticks.ToString(inv) + " " + d.Kind; }
        if (v is TimeSpan) return ((TimeSpan)v).Ticks.ToString(inv);
        if (v is string) return Escape((string)v);
        return Convert.ToString(v, inv);
    }

    static List<string> Lines(Dictionary<string, object> d) {
        var keys = d.Keys.ToList();
        keys.Sort(StringComparer.Ordinal);
        return keys.Select(k => Escape(k) + "\t" + (d[k] == null ? "null" : d[k].GetType().Name) + "\t" + Exact(d[k])).ToList();
    }

    static byte[] Serialize(object o) {
        var m = new MemoryStream();
        new BinaryFormatter().Serialize(m, o);
        return m.ToArray();
    }

    static TextWriter Utf8Out() {
        var w = new StreamWriter(Console.OpenStandardOutput(), new UTF8Encoding(false));
        w.NewLine = "\n";
        w.AutoFlush = true;
        return w;
    }

    static int Check(string path) {
        var bytes = File.ReadAllBytes(path);
        object root = new BinaryFormatter().Deserialize(new MemoryStream(bytes));
        var d = root as Dictionary<string, object>;
        var o = Utf8Out();
        if (d == null) { o.WriteLine("root\t" + root.GetType().FullName); return 1; }
        foreach (var l in Lines(d)) o.WriteLine(l);
        var again = Serialize(d);
        int at = 0;
        while (at < bytes.Length && at < again.Length && bytes[at] == again[at]) at++;
        o.WriteLine(at == bytes.Length && at == again.Length ? "roundtrip\tsame" : "roundtrip\tdiffers at byte " + at);
        return 0;
    }

    // A fresh string object, so the serializer cannot share it with another.
    static string S(string s) { return new string(s.ToCharArray()); }

    static Dictionary<string, Dictionary<string, object>> Fixtures() {
        var f = new Dictionary<string, Dictionary<string, object>>();
        var def = new Dictionary<string, object>();
        def["CurrentLevel"] = 12; def["currentLevelsIndex"] = 3; def["GoldAmount"] = (ulong)1500;
        def["GemsAmount"] = (ulong)42; def["currentThemeIndex"] = 2; def["isVibroEnabled"] = false;
        def["StowCommitTimestamp"] = 1234.5678f;
        f["default"] = def;

        var all = new Dictionary<string, object>();
        all["bool"] = true; all["byte"] = (byte)200; all["char"] = 'é'; all["char3"] = '€';
        all["decimal"] = 1.50m; all["decimalNeg"] = -0.0001m; all["double"] = Math.PI; all["doubleNegZero"] = -0.0;
        all["int16"] = (short)-12345; all["int32"] = int.MinValue; all["int64"] = long.MinValue;
        all["sbyte"] = (sbyte)-100; all["single"] = 0.1f; all["singleNegZero"] = -0.0f; all["singleNaN"] = float.NaN;
        all["singleTiny"] = float.Epsilon; all["singleInf"] = float.NegativeInfinity;
        all["timespan"] = TimeSpan.FromMilliseconds(-1500);
        all["dateUtc"] = new DateTime(2024, 2, 29, 23, 59, 58, DateTimeKind.Utc);
        all["dateUnspecified"] = new DateTime(1999, 12, 31, 0, 0, 0, DateTimeKind.Unspecified);
        all["uint16"] = (ushort)65535; all["uint32"] = uint.MaxValue; all["uint64"] = ulong.MaxValue;
        all["string"] = S("text"); all["null"] = null;
        f["allkinds"] = all;

        var uni = new Dictionary<string, object>();
        uni[S("ключ")] = S("значение"); uni[S("鍵")] = 1; uni[S("🔑 emoji")] = S("😀");
        uni[S("tab\tand\nnewline\\")] = S("cr\r"); uni[S("Ünïcödé")] = (ulong)7;
        f["unicode"] = uni;

        var many = new Dictionary<string, object>();
        for (int i = 0; i < 200; i++) {
            string k = "key" + i.ToString(CultureInfo.InvariantCulture);
            switch (i % 5) {
                case 0: many[k] = i; break;
                case 1: many[k] = (ulong)i * 1000000007UL; break;
                case 2: many[k] = i % 2 == 0; break;
                case 3: many[k] = i / 7.0f; break;
                default: many[k] = "v" + i.ToString(CultureInfo.InvariantCulture); break;
            }
        }
        f["many"] = many;

        f["empty"] = new Dictionary<string, object>();
        var emptied = new Dictionary<string, object>();
        emptied["a"] = 1; emptied["b"] = 2; emptied.Remove("a"); emptied.Remove("b");
        f["emptied"] = emptied;

        var strs = new Dictionary<string, object>();
        strs[S("")] = S(""); strs[S("empty")] = S(""); strs[S("null")] = null; strs[S("null2")] = null;
        f["strings"] = strs;

        // The empty string is one object however it was made.
        var es = new Dictionary<string, object>();
        es[S("a")] = S(""); es[S("b")] = 1; es[S("")] = 2; es[S("d")] = S(""); es[S("e")] = S("");
        es[S("f")] = S("z"); es[S("g")] = S("");
        f["emptyshared"] = es;

        var removed = new Dictionary<string, object>();
        for (int i = 0; i < 5; i++) removed["r" + i.ToString(CultureInfo.InvariantCulture)] = i;
        removed.Remove("r1"); removed.Remove("r3"); removed["new"] = true; removed["r0"] = 9;
        f["removed"] = removed;

        // Not canonical: one string object shared, another comparer.
        var shared = new Dictionary<string, object>();
        string same = S("same");
        shared[same] = same; shared[S("other")] = same;
        f["shared"] = shared;
        var ordinal = new Dictionary<string, object>(StringComparer.Ordinal);
        ordinal[S("CurrentLevel")] = 5; ordinal[S("name")] = S("x");
        f["ordinal"] = ordinal;
        return f;
    }

    static int WriteFixtures(string dir) {
        Directory.CreateDirectory(dir);
        foreach (var kv in Fixtures()) {
            File.WriteAllBytes(Path.Combine(dir, kv.Key + ".bin"), Serialize(kv.Value));
            File.WriteAllText(Path.Combine(dir, kv.Key + ".txt"), string.Concat(Lines(kv.Value).Select(l => l + "\n")),
                              new UTF8Encoding(false));
        }
        return 0;
    }

    static Dictionary<string, object> DefaultSave() {
        var d = new Dictionary<string, object>();
        d["CurrentLevel"] = 1; d["currentLevelsIndex"] = 0; d["GoldAmount"] = (ulong)0; d["GemsAmount"] = (ulong)0;
        d["currentThemeIndex"] = 0; d["isVibroEnabled"] = true; d["StowCommitTimestamp"] = 12.5f;
        return d;
    }

    static int Bench(int n) {
        var d = DefaultSave();
        var f = new BinaryFormatter();
        var bytes = Serialize(d);
        var encode = new List<double>(); var decode = new List<double>();
        for (int warm = 0; warm < n; warm++) { Serialize(d); f.Deserialize(new MemoryStream(bytes)); }
        for (int run = 0; run < 15; run++) {
            var sw = Stopwatch.StartNew();
            for (int i = 0; i < n; i++) Serialize(d);
            encode.Add(sw.Elapsed.TotalMilliseconds * 1e6 / n);
            sw = Stopwatch.StartNew();
            for (int i = 0; i < n; i++) f.Deserialize(new MemoryStream(bytes));
            decode.Add(sw.Elapsed.TotalMilliseconds * 1e6 / n);
        }
        encode.Sort(); decode.Sort();
        var inv = CultureInfo.InvariantCulture;
        Console.WriteLine("encode_ns " + encode[7].ToString("F0", inv));
        Console.WriteLine("decode_ns " + decode[7].ToString("F0", inv));
        return 0;
    }

    static int Main(string[] args) {
        try {
            if (args.Length == 2 && args[0] == "check") return Check(args[1]);
            if (args.Length == 2 && args[0] == "fixtures") return WriteFixtures(args[1]);
            if (args.Length == 2 && args[0] == "bench") return Bench(int.Parse(args[1], CultureInfo.InvariantCulture));
        } catch (Exception e) {
            Console.Error.WriteLine("StowPeer: " + e.GetType().Name + ": " + e.Message);
            return 1;
        }
        Console.Error.WriteLine("usage: StowPeer.exe check FILE | fixtures DIR | bench N");
        return 2;
    }
}
