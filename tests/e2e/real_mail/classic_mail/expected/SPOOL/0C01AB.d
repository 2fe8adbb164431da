From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm02] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============9193482848049000439==

Hello,
the files are attached.

 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: first.bin                                         
 
begin 644 first.bin
MV`6=D+^%?%OWPJ.]Y-3Y/4H38`7[6DI0S:D:XN5/5^Q@>]"A_V%6C-+A[Z:K
,NJ/K[;5JV'*28)Y7
`
end
