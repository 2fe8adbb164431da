From sender Tue Dec 22 10:00:00 2026 remote from mailhost
Content-Transfer-Encoding: binary
Content-Type: multipart/mixed; boundary="_----------=_179819090066590"
MIME-Version: 1.0
X-Mailer: MIME::Lite 3.033 (F2.85; T2.24; A2.21; B3.16; Q3.16)
Date: Fri, 25 Dec 2026 09:28:20 +0000
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm16] MIME::Lite test

This is a multi-part message in MIME format.

--_----------=_179819090066590
Content-Disposition: inline
Content-Transfer-Encoding: 8bit
Content-Type: text/plain

Hello,
see the files.

--_----------=_179819090066590
Content-Disposition: attachment; filename="brochure.pdf"
Content-Transfer-Encoding: base64
Content-Type: application/pdf; name="brochure.pdf"

cyc2s0w7tea64k49VV+ILe68XLo2jQ2xvHCp6vwP5pu5rp6zobqFIu2nhDD7OABeqLff4Q62vu0A
93/DNAd/9U9WbCTehML5/eEuApa7F54uRoAuJRARzAENHAat88uJWWM+sTQNnEaC0y2CGfO3PS+C
rfC9W0jIs9PSNu38MIX6LZxKFhmmSDtaKhmRMPT67Hmq/NvyKW35Vxxysy+Mt8qiMCPD5VeX/g72
DSrz3kvW/2zJqCJrai5nf62Tx+ReZ6lcIS14n18SuDqfPW4/s22/DpplDZpRMGlNT+HZfz89oGfQ
UA0BuZmDKasywykVDnsa/+wLmY9AJI2CzvdAxLhhjt7UqLr2Bba3SonkVa2aP9oNS7WKXlj/XSy6
JvcFp4AV+esFAf+8UtxWo4UrwHu8Fi0dGhLniA6isAxcI5/zQDKYSTb0oMcywEnMOc+6l/G20e3B
fPP72tzZDosxSF2nTsBcu1fUYK8yvWpfBpQ+equrWk0oXaE2vmCIOgtsxJ4GFPcgUwERs93YSLt2
OKg9EzZxhyzRn3PaN5xNmq+R24WVzItocA16+f/vN37mAT0HGatpL9RizIK//f+AEmIt+O+ZkqIC
hsvSIWBzxXrzDN6bXEfj2ojFUB93DPbGTNLDB5v4S8x/ClLnfUjTrDdtSsvoerd8IDru/+RNQKuS
CwfWCvJgwXptdC30/iu+NBifijUO/3UIgBtUKJ6JVbHUUQqwueF/hwe+zVrCNHRR/uKt8V68SOGa
GRZrpPbN6A8zzsxO1SsOeIZkjiv3N1gSYj75vtLcFrjpf9MOsOvo5iF/ce7Uzdu7VK+tzS9jYgd3
UqNYxf+xkv4cSB4PmllqlWvUBYaZUzY89PRaTe4I4tkVHU9JZ6gDmvMg+MT7+Cd7OIPumJaiEHyR
h/ObvCXP6lEtDKCA4eRjRQ==

--_----------=_179819090066590
Content-Disposition: attachment; filename="words.txt"
Content-Transfer-Encoding: 7bit
Content-Type: text/plain; name="words.txt"

invoice mail budget draft notes notes mail attachment table
table quarter draft invoice review draft review table review
spool notes table draft mail attachment review draft table table
quarter draft spool quarter attachment invoice quarter review

--_----------=_179819090066590--
