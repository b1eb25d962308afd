#!/usr/bin/env python3
"""Reads a backup file with Python's own json module, independently of the
program, and prints a summary as JSON: its layout, its counts, how many
references point nowhere, and an id-free picture of the data so that two
backups holding the same business data compare equal whatever their ids."""
import json
import sys


def main(path):
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")  # refuses anything that is not UTF-8
    data = json.loads(text)
    lines = text.split("\n")

    clients = data["clients"]
    invoices = data["invoices"]
    items = data["items"]
    payments = data["payments"]
    client_ids = {c["id"] for c in clients}
    invoice_ids = {d["id"] for d in invoices}
    client_name = {c["id"]: c["name"] for c in clients}
    number = {d["id"]: d["number"] for d in invoices}

    dangling = 0
    dangling += sum(1 for d in invoices if d["client_id"] is not None and d["client_id"] not in client_ids)
    dangling += sum(1 for d in invoices if d["converted_to"] is not None and d["converted_to"] not in invoice_ids)
    dangling += sum(1 for i in items if i["invoice_id"] not in invoice_ids)
    dangling += sum(1 for p in payments if p["invoice_id"] not in invoice_ids)
    # Members of version 2: credit notes name their invoice, reminders theirs.
    dangling += sum(1 for d in invoices if d.get("credit_of") is not None and d["credit_of"] not in invoice_ids)
    dangling += sum(1 for r in data.get("reminders", []) if r["invoice_id"] not in invoice_ids)

    documents = []
    for d in invoices:
        documents.append({
            "doc_type": d["doc_type"],
            "number": d["number"],
            "state": d["state"],
            "client": client_name.get(d["client_id"]),
            "converted_to": number.get(d["converted_to"]),
            "grand_total": d["grand_total"],
            "amount_paid": d["amount_paid"],
            "items": sorted([i["position"], i["name"], i["quantity"], i["unit_price"]] for i in items if i["invoice_id"] == d["id"]),
            "payments": sorted([p["amount"], p["date"], p["method"], p["is_adjustment"]] for p in payments if p["invoice_id"] == d["id"]),
        })
    documents.sort(key=lambda doc: doc["number"])
    settings = {k: v for k, v in data["settings"].items() if k not in ("user_id", "last_backup_at")}

    summary = {
        "app": data["app"],
        "version": data["version"],
        "members": list(data.keys()),
        # One space per level: the first member sits one space in, a nested member two.
        "indent": [len(lines[1]) - len(lines[1].lstrip(" ")), len(lines[5]) - len(lines[5].lstrip(" "))] if len(lines) > 5 else None,
        "bom": raw.startswith(b"\xef\xbb\xbf"),
        "ascii_escapes": "\\u00" in text,
        "counts": {"clients": len(clients), "invoices": len(invoices), "items": len(items), "payments": len(payments)},
        "dangling": dangling,
        "ids": sorted(client_ids | invoice_ids),
        "picture": {"settings": settings, "clients": sorted(c["name"] for c in clients), "documents": documents},
    }
    json.dump(summary, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
