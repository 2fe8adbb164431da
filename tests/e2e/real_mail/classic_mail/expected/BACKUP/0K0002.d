Content-Type: multipart/mixed; boundary="===============9193482848049000439=="
MIME-Version: 1.0
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm02] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============9193482848049000439==
Content-Type: text/plain; charset="us-ascii"
MIME-Version: 1.0
Content-Transfer-Encoding: 7bit

Hello,
the files are attached.

--===============9193482848049000439==
Content-Type: application/octet-stream; Name="first.bin"
MIME-Version: 1.0
Content-Transfer-Encoding: base64
Content-Disposition: attachment; filename="first.bin"

2AWdkL+FfFv3wqO95NT5PUoTYAX7WkpQzaka4uVPV+xge9Ch/2FWjNLh76aruqPr7bVq2HKSYJ5X

--===============9193482848049000439==
MIME-Version: 1.0
Content-Transfer-Encoding: 7bit
Content-Type: text/plain; charset="us-ascii"; name="readme.txt"
Content-Disposition: attachment; filename="readme.txt"

quarter notes mail review notes mail figure draft attachment
attachment mail figure attachment draft table budget attachment
spool quarter figure quarter spool figure mail attachment mail
invoice figure mail figure report table table notes draft invoice
figure mail draft draft notes notes attachment figure draft
mail spool budget budget report notes notes draft review budget

--===============9193482848049000439==
Content-Type: application/octet-stream; Name="last.bin"
MIME-Version: 1.0
Content-Transfer-Encoding: base64
Content-Disposition: attachment; filename="last.bin"

Cw/zJt3DKGjcjXI4cWjBSKQoGAXHxVow0PCUanih04rEOsGC9V+X6eotRU8og/0oUUfuWJOdOW9t
hQ==

--===============9193482848049000439==--
