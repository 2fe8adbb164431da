From sender Tue Dec 22 10:00:00 2026 remote from mailhost
Date: Fri, 25 Dec 2026 09:28:20 +0000
To: user@example.org
Subject: [cm12] s-nail test
User-Agent: s-nail v14.9.24
MIME-Version: 1.0
Content-Type: multipart/mixed;
 boundary="=-=mpLXUTloNmmfRq5b6bfPQ3XAYE--JIb3KCes=-="

This is a multi-part message in MIME format.

--=-=mpLXUTloNmmfRq5b6bfPQ3XAYE--JIb3KCes=-=
Content-Type: text/plain; charset=us-ascii
Content-Disposition: inline

Hello,
see the files.

--=-=mpLXUTloNmmfRq5b6bfPQ3XAYE--JIb3KCes=-=
Content-Type: application/json; charset=us-ascii
Content-Disposition: attachment; filename="data.json"

{"a": 1}

--=-=mpLXUTloNmmfRq5b6bfPQ3XAYE--JIb3KCes=-=
Content-Type: image/svg+xml; charset=us-ascii
Content-Disposition: attachment; filename="drawing.svg"

<svg/>

--=-=mpLXUTloNmmfRq5b6bfPQ3XAYE--JIb3KCes=-=--
